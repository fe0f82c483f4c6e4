// SPDX-License-Identifier: MIT
// The name of each case of a parameterised table, for the last argument of
// INSTANTIATE_TEST_SUITE_P, the one namer of every table. Each type of case
// names itself in one place: by its `name` member where it has one, as a
// table of structs does; else by a CaseNameOf(case) declared beside the
// type, for a case whose name is made of its members; otherwise by what
// GoogleTest prints for the case (its PrintTo), as for an enum.
//
//   INSTANTIATE_TEST_SUITE_P(Binary, FailingStart,
//                            ::testing::Values(FailureCase{"NoDisplay", ...}, ...), CaseName());
//
//   std::string CaseNameOf(const LateStart &start);  // "OpenboxAfter30ms"
//
// CTest's name of a case ends in what its PrintTo prints ("# GetParam() =
// ..."), so a table's PrintTo stays as it is.
#ifndef CORVELLASYNE_TESTS_CASE_NAME_H
#define CORVELLASYNE_TESTS_CASE_NAME_H

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>

template <typename Case, typename = void> struct HasNameMember : std::false_type {
};
template <typename Case>
struct HasNameMember<Case, std::void_t<decltype(std::declval<const Case &>().name)>>
    : std::true_type {
};

// CaseNameOf is found beside the case's type (argument-dependent lookup).
template <typename Case, typename = void> struct HasCaseNameOf : std::false_type {
};
template <typename Case>
struct HasCaseNameOf<Case, std::void_t<decltype(CaseNameOf(std::declval<const Case &>()))>>
    : std::true_type {
};

struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case> &info) const
    {
        if constexpr (HasNameMember<Case>::value)
            return info.param.name;
        else if constexpr (HasCaseNameOf<Case>::value)
            return CaseNameOf(info.param);
        else
            return ::testing::PrintToString(info.param);
    }
};

#endif
