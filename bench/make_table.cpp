// Writes a table of ROWS people with random but valid 16PF entries, for
// measuring quorvel-score: make_table ROWS [whole|fractional|mixed] > table.csv
// Whole numbers, halves with a decimal comma, or a quarter of them halves.

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    const std::string_view kind = argc > 2 ? argv[2] : "mixed";
    std::mt19937 random(16);
    std::string out = "id;sex;age;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4\n";
    for (long row = 1; row <= rows; ++row) {
        out += std::to_string(row);
        out += random() % 2 ? ";M;" : ";F;";
        out += std::to_string(16 + random() % 35);
        for (int factor = 0; factor < 16; ++factor) {
            const bool half = kind == "fractional" || (kind == "mixed" && random() % 4 == 0);
            out += ';';
            out += std::to_string(1 + random() % (half ? 9 : 10));
            if (half) out += ",5";
        }
        out += '\n';
        if (out.size() > (1 << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
