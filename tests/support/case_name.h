// SPDX-License-Identifier: MIT
// The name of each case of a parameterised table, for the last argument of
// INSTANTIATE_TEST_SUITE_P, the one namer of every table. Each type of case
// names itself in one place: by its `name` as a NamedCase, as a table of
// structs does; else by a CaseNameOf(case) declared beside the type, for a
// case whose name is made of its members; otherwise by what GoogleTest
// prints for the case (its PrintTo), as for an enum.
//
//   struct FailureCase : NamedCase { ... };
//   INSTANTIATE_TEST_SUITE_P(Binary, FailingStart,
//                            ::testing::Values(FailureCase{"NoDisplay", ...}, ...), CaseName());
//
//   std::string CaseNameOf(const LateStart &start);  // "OpenboxAfter30ms"
//
// CTest's name of a case ends in what GoogleTest prints for it ("#
// GetParam() = ..."): a NamedCase prints its name (operator<< below), so
// that a table needs nothing more. A PrintTo beside a type of case is only
// for what the namer cannot give CTest: an enum's names, or more than the
// name says ("Openbox after 30 ms").
#ifndef CORVELLASYNE_TESTS_CASE_NAME_H
#define CORVELLASYNE_TESTS_CASE_NAME_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

// The first member of a table's case: its name, an identifier's letters.
struct NamedCase {
    const char *name;
};

// What GoogleTest prints for a NamedCase, and so what CTest's name ends in:
// found beside the base for every case derived from it.
inline std::ostream &operator<<(std::ostream &out, const NamedCase &named)
{
    return out << named.name;
}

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
        if constexpr (std::is_base_of_v<NamedCase, Case>)
            return info.param.name;
        else if constexpr (HasCaseNameOf<Case>::value)
            return CaseNameOf(info.param);
        else
            return ::testing::PrintToString(info.param);
    }
};

#endif
