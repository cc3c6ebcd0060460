// quorvel-score's work as SQL, for the peers the benchmarks run against:
// the twelve scale formulas, the shown scores, the verdict and the range
// checks over a table named t with the input's columns.
export const factors = ["A", "B", "C", "E", "F", "G", "H", "I", "L", "M", "N", "O", "Q1", "Q2", "Q3", "Q4"];

const men = [
    "(4*A + 216 + 8*C + 3*F + 6*H + 3*Q3 - (4*L + 3*I + 7*O + 4*Q2 + 8*Q4 + 0.5*age) / 1.4) / 44",
    "(5*F + 9*E + 5*H + 6*L + 0.2*age + 43 - (3*Q3 + 3*I)) / 29",
    "(8*G + 2.5*A + 3*N + 3*Q2 + 7*Q3 + 17 - 3*F) / 24",
    "(7*M + 4*I + 6*Q1 + 5*Q2 + 7 - 0.3*age) / 22",
    "(5*F + 6*A + 4*I + 8*N + 27 - 4*Q2) / 24",
    "(0.4*age + 9*B + 45 - 5*L) / 15",
];
const women = [
    "(3*E + 5*C + 3*F + 7*M + 6*Q1 + 6*Q2 + 30 - (2.5*Q4 + 0.5*age)) / 32",
    "(8*O + 5*L + 8*Q4 + 69 - (5*H + 3*C)) / 27",
    "(5*N + 8*G + 7*Q3) / 20",
    "(7*E + 8*A + 8*F + 5*H + 122 - (3*O + 5*N + 4*Q2 + 0.4*age)) / 40",
    "(3*H + 8*B + 3*Q2 + 0.5*age) / 16.5",
    "(9*I + 3*H + 4*L + 44 - 5*Q3) / 20",
];
const index = "((2*C + 2*A + 1.5*M + 3*Q3) * 1.2 - (1.5*F + 2*E + 2*I + 3*L + 3*N + 3*O + 3*Q4) / 1.75) / 10";

// The shown score of x, as the peer's SQL writes it.
const shown = (x) => `CAST(floor(round(${x}, 1)) AS BIGINT)`;
const scales = (formulas, prefix, male) =>
    formulas.map((f, i) => `CASE WHEN error IS NULL AND ${male ? "" : "NOT "}male THEN ${shown(f)} END AS ${prefix}${i + 1}`);

export const scoringQuery = `
  WITH checked AS (
    SELECT *,
      CASE
        WHEN age IS NULL OR ${factors.map((f) => `${f} IS NULL`).join(" OR ")} THEN 'Пустой ввод, проверьте и исправьте'
        WHEN age < 16 OR age > 50 THEN 'Недопустимый возраст, программа предназначена для диапазона 16-50 лет, проверьте и исправьте'
        WHEN least(${factors.join(", ")}) < 1 OR greatest(${factors.join(", ")}) > 10
          THEN 'Ошибочное значение факторов, диапазон допустимых значений: 1-10, проверьте и исправьте'
      END AS error,
      lower(trim(sex)) IN ('m', 'male', 'м', 'муж') AS male
    FROM t
  )
  SELECT id, sex, age, ${factors.join(", ")},
    ${scales(men, "FM", true).join(",\n    ")},
    ${scales(women, "FW", false).join(",\n    ")},
    CASE WHEN error IS NULL THEN CASE WHEN ${index} > 0 THEN 'Мужской профиль' ELSE 'Женский профиль' END END AS Psex,
    error
  FROM checked`;
