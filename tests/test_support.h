// Helpers shared by the unit tests: a source text in a temporary file, opened for the
// scanner; death-test plumbing for the reporters that end the process.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "lexer/lexer.h"

// Writes src to a temporary file and opens it with InitLexAn.
inline void openSource(const std::string& src) {
    static int serial = 0;
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("pelunk-unit-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".pas");
    {
        std::ofstream out(file, std::ios::binary);
        out << src;
    }
    DoneLexAn();
    CisloRadku = 1;
    ASSERT_EQ(InitLexAn(file.c_str()), 0);
    std::filesystem::remove(file);  // the open stream keeps it readable
}

// Runs a statement in a death test with standard output sent to standard error, where the
// matcher looks.
#define EXPECT_DIAGNOSTIC(statement, text) \
    EXPECT_EXIT((std::fflush(stdout), ::dup2(2, 1), statement), ::testing::ExitedWithCode(1), text)
