// Polars doing quorvel-score's work on the same table, for the benchmarks:
// the shared SQL over the table read with its columns as numbers, written
// back as CSV. The threads are Polars' own pool: POLARS_MAX_THREADS.
//   POLARS_MAX_THREADS=N node score.mjs INPUT OUTPUT
import pl from "nodejs-polars";
import { factors, scoringQuery } from "../peer_formulas.mjs";

const [input, output] = process.argv.slice(2);
const schema = { id: pl.Utf8, sex: pl.Utf8, age: pl.Float64, ...Object.fromEntries(factors.map((f) => [f, pl.Float64])) };
const table = pl.scanCSV(input, { sep: ";", decimalComma: true, schema });
const context = pl.SQLContext({ t: table });
context.execute(scoringQuery).collectSync().writeCSV(output, { separator: ";" });
