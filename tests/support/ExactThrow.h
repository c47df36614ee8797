/*
 * Provides a gtest check that a statement throws one exact exception type with one exact message:
 * throwsExactly runs the callable and turns each outcome into an AssertionResult, and
 * EXPECT_THROW_EXACT wraps the statement in a capturing lambda.
 */
#ifndef OMBRIX_TEST_EXACTTHROW_H
#define OMBRIX_TEST_EXACTTHROW_H

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <typeinfo>

namespace ombrix_test {

// Succeeds when f throws an exception of exactly type E (not a subclass, not a base) whose
// message is exactly `message`.
template <class E, class F>
::testing::AssertionResult throwsExactly(F&& f, const std::string& message)
{
    try {
        f();
    } catch (const std::exception& e) {
        // typeid of a polymorphic reference gives the dynamic type, so a subclass of E fails here.
        if (typeid(e) != typeid(E))
            return ::testing::AssertionFailure()
                << "threw " << typeid(e).name() << " (\"" << e.what() << "\"), expected " << typeid(E).name();
        if (message != e.what())
            return ::testing::AssertionFailure()
                << "message \"" << e.what() << "\", expected \"" << message << "\"";
        return ::testing::AssertionSuccess();
    } catch (...) {
        return ::testing::AssertionFailure() << "threw something that is not a std::exception";
    }
    // Reached only when f returns normally.
    return ::testing::AssertionFailure() << "threw nothing, expected " << typeid(E).name();
}

}

#define EXPECT_THROW_EXACT(statement, ExceptionType, message) \
    EXPECT_TRUE(::ombrix_test::throwsExactly<ExceptionType>([&] { statement; }, message))

#endif
