// Writes a table of ROWS people with random but valid 16PF entries, for
// measuring quorvel-score: make_table ROWS > table.csv

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

int main(int argc, char** argv) {
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    std::mt19937 random(16);
    std::string out = "id;sex;age;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4\n";
    for (long row = 1; row <= rows; ++row) {
        out += std::to_string(row);
        out += random() % 2 ? ";M;" : ";F;";
        out += std::to_string(16 + random() % 35);
        for (int factor = 0; factor < 16; ++factor) {
            out += ';';
            out += std::to_string(1 + random() % 10);
            if (random() % 4 == 0) out += ",5";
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
