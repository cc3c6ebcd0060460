// DuckDB doing quorvel-score's work on the same table, for the benchmarks:
// the shared SQL over read_csv, written back as CSV with COPY ... TO.
//   node score.mjs INPUT OUTPUT THREADS
import { DuckDBInstance } from "@duckdb/node-api";
import { factors, scoringQuery } from "../peer_formulas.mjs";

const [input, output, threads] = process.argv.slice(2);
const quoted = (text) => `'${text.replaceAll("'", "''")}'`;
const columns = { id: "VARCHAR", sex: "VARCHAR", age: "DOUBLE", ...Object.fromEntries(factors.map((f) => [f, "DOUBLE"])) };
const types = Object.entries(columns).map(([name, type]) => `'${name}': '${type}'`).join(", ");

const instance = await DuckDBInstance.create(":memory:", { threads: String(threads) });
const connection = await instance.connect();
await connection.run(`CREATE VIEW t AS SELECT * FROM read_csv(${quoted(input)}, delim = ';', header = true,
  decimal_separator = ',', columns = {${types}})`);
await connection.run(`COPY (${scoringQuery}) TO ${quoted(output)} (HEADER, DELIMITER ';')`);
