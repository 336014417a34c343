// One JSON object on one line, written field by field. Texts from the source are Latin-1:
// each byte of 0x80 and above becomes the character of that code point, in UTF-8.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

// Appends byte, a Latin-1 character, to out in UTF-8.
inline void appendUtf8(std::string& out, char byte) {
    const auto c = static_cast<unsigned char>(byte);
    if (c < 0x80) {
        out += byte;
    } else {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

class JsonLine {
public:
    explicit JsonLine(const char* event) : line_("{\"ev\":") { quote(event); }

    JsonLine& text(const char* key, std::string_view value) {
        name(key);
        quote(value);
        return *this;
    }
    JsonLine& number(const char* key, long long value) {
        name(key);
        line_ += std::to_string(value);
        return *this;
    }
    JsonLine& flag(const char* key, bool value) {
        name(key);
        line_ += value ? "true" : "false";
        return *this;
    }
    // A value already in JSON form (a number, an array).
    JsonLine& raw(const char* key, std::string_view json) {
        name(key);
        line_ += json;
        return *this;
    }

    void writeTo(std::FILE* out) {
        line_ += "}\n";
        std::fwrite(line_.data(), 1, line_.size(), out);
    }

    // value as a JSON string, appended to out.
    static void quoteInto(std::string& out, std::string_view value) {
        out += '"';
        for (const char ch : value) {
            const auto c = static_cast<unsigned char>(ch);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += ch;
            } else if (c == '\n') {
                out += "\\n";
            } else if (c == '\t') {
                out += "\\t";
            } else if (c < 0x20) {
                static constexpr char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                appendUtf8(out, ch);
            }
        }
        out += '"';
    }

private:
    void name(const char* key) {
        line_ += ',';
        quote(key);
        line_ += ':';
    }
    void quote(std::string_view value) { quoteInto(line_, value); }

    std::string line_;
};
