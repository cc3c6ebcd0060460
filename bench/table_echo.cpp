// The floor for quorvel-score: reads a table's records and writes them back,
// with the same reader and writer and no scoring.

#include <iostream>
#include <vector>

#include "table_reader.h"

int main() {
    std::ios::sync_with_stdio(false);
    quorvel::batch::TableReader reader(std::cin);
    const char delimiter = quorvel::batch::chooseDelimiter(reader.peekFirstLine());
    std::vector<std::string> fields;
    while (reader.next(delimiter, fields) == quorvel::batch::TableReader::Status::Record) {
        quorvel::batch::writeRecord(std::cout, fields, delimiter);
    }
    return 0;
}
