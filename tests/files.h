// Whole files as strings, for the tests that write sources and inputs and read back what
// the programs printed.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Everything the file holds; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes the file hold exactly text.
inline void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}
