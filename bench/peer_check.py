#!/usr/bin/env python3
"""Checks that a peer's output holds quorvel-score's shown scores and verdicts.

    peer_check.py QUORVEL_OUTPUT PEER_OUTPUT

Both are ';'-delimited tables with the same rows in the same order; prints
how many rows were compared and exits 1 at the first row that differs.
"""
import csv
import sys

COLUMNS = [f"F{sex}{i}" for sex in "MW" for i in range(1, 7)] + ["Psex"]


def rows(path):
    with open(path, newline="", encoding="utf-8") as table:
        yield from csv.DictReader(table, delimiter=";")


def main():
    compared = 0
    for ours, theirs in zip(rows(sys.argv[1]), rows(sys.argv[2]), strict=True):
        a = [ours[c] for c in COLUMNS]
        b = [theirs[c] for c in COLUMNS]
        if a != b:
            print(f"row {ours['id']}: quorvel-score {a}, peer {b}")
            return 1
        compared += 1
    print(f"{compared} rows equal")
    return 0


if __name__ == "__main__":
    sys.exit(main())
