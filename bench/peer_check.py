#!/usr/bin/env python3
"""Checks that a peer's output holds quorvel-score's shown scores and verdicts.

    peer_check.py QUORVEL_OUTPUT PEER_OUTPUT

Both are ';'-delimited tables with the same rows in the same order; prints
how many rows were compared and exits 1 at the first row that differs, or
where one table has rows the other has not.
"""
import csv
import sys

COLUMNS = [f"F{sex}{i}" for sex in "MW" for i in range(1, 7)] + ["Psex"]


def scores(path):
    """Each row's id and the compared columns, read by position."""
    with open(path, newline="", encoding="utf-8") as table:
        rows = csv.reader(table, delimiter=";")
        header = next(rows)
        at = [header.index(column) for column in ["id", *COLUMNS]]
        for row in rows:
            yield [row[i] for i in at]


def main():
    compared = 0
    try:
        for ours, theirs in zip(scores(sys.argv[1]), scores(sys.argv[2]), strict=True):
            if ours != theirs:
                print(f"row {ours[0]}: quorvel-score {ours[1:]}, peer {theirs[1:]}")
                return 1
            compared += 1
    except ValueError as error:  # one table is longer, or lacks a column
        print(f"after {compared} equal rows: {error}")
        return 1
    print(f"{compared} rows equal")
    return 0


if __name__ == "__main__":
    sys.exit(main())
