// SPDX-License-Identifier: MIT
// The name of each case of a parameterised table, for the last argument of
// INSTANTIATE_TEST_SUITE_P: a case's `name` member where it has one, as a
// table of structs does; otherwise what GoogleTest prints for the case (its
// PrintTo), as for an enum.
//
//   INSTANTIATE_TEST_SUITE_P(Binary, FailingStart,
//                            ::testing::Values(FailureCase{"NoDisplay", ...}, ...), CaseName());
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

struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case> &info) const
    {
        if constexpr (HasNameMember<Case>::value)
            return info.param.name;
        else
            return ::testing::PrintToString(info.param);
    }
};

#endif
