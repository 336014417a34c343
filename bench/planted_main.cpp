// pelunk-planted: pelunk with one planted fault, reals printed with five decimals instead
// of six, for the shrinking figure under bench/: a translator as fast as pelunk that
// differs from it. Standard output goes to a memory file and is copied out at exit, with
// the sixth decimal of every number taken out.
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/driver.h"

namespace {

int realOut = -1;  // the standard output pelunk-planted was given
int kept = -1;     // the memory file that stands for it

bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

void copyOut() {
    std::fflush(stdout);
    std::string text;
    char buffer[65536];
    lseek(kept, 0, SEEK_SET);
    for (ssize_t n; (n = read(kept, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // A digit, a point, six digits: the sixth is dropped.
        bool six = i + 7 < text.size() && digit(text[i]) && text[i + 1] == '.';
        for (std::size_t k = i + 2; six && k < i + 8; ++k) six = digit(text[k]);
        out.append(text, i, six ? 7 : 1);
        i += six ? 8 : 1;
    }
    for (std::size_t done = 0; done < out.size();) {
        const ssize_t n = write(realOut, out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    realOut = dup(1);
    kept = memfd_create("out", MFD_CLOEXEC);
    if (realOut < 0 || kept < 0 || dup2(kept, 1) < 0) return 2;
    std::atexit(copyOut);
    return pelunkMain(argc, argv, false);
}
