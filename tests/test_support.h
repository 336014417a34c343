// Helpers shared by the unit tests: a source text in a temporary file, opened for the
// scanner; standard input and output of the code under test; death-test plumbing for the
// reporters that end the process.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "lexer/lexer.h"
#include "tests/files.h"

// A new temporary file holding text; the caller removes it.
inline std::filesystem::path tempFile(const std::string& text) {
    static int serial = 0;
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("pelunk-unit-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    writeFile(file, text);
    return file;
}

// A name no other test declares, even when the tests are repeated in one process: the
// symbol table is global and keeps every declaration.
inline std::string uniqueName(const std::string& stem) {
    static int serial = 0;
    return stem + "_" + std::to_string(serial++);
}

// Writes src to a temporary file and opens it with InitLexAn.
inline void openSource(const std::string& src) {
    const std::filesystem::path file = tempFile(src);
    DoneLexAn();
    CisloRadku = 1;
    ASSERT_EQ(InitLexAn(file.c_str()), 0);
    std::filesystem::remove(file);  // the open stream keeps it readable
}

// Standard input from now on holds exactly text.
inline void feedStdin(const std::string& text) {
    const std::filesystem::path file = tempFile(text);
    ASSERT_NE(std::freopen(file.c_str(), "r", stdin), nullptr);
    std::filesystem::remove(file);
}

// What f prints on standard output.
template <class F>
std::string stdoutOf(F f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// Runs a statement in a death test with standard output sent to standard error, where the
// matcher looks.
#define EXPECT_DIAGNOSTIC(statement, text) \
    EXPECT_EXIT((std::fflush(stdout), ::dup2(2, 1), statement), ::testing::ExitedWithCode(1), text)
