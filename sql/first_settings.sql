-- Settings a new database starts with: only the set-up's database creation loads this file, so
-- it never writes over values a training centre has stored. The instructor changes them in the
-- program: the rating coefficients in Инструктор → Рейтинговые коэффициенты, the mark bounds, the
-- control test and the attempt limit in Инструктор → Настройки.

-- Rating of a run: each wrong answer takes half of the question's score; a help keeps a factor of
-- it, so it costs less than a wrong answer (hint and answer text 0.8, answer code 0.6, study book 0.9).
INSERT IGNORE INTO `keyvalue_rec` (`key_name`, `value`) VALUES
  ('k_err', '0.500000'), ('k_help', '0.800000'), ('k_text', '0.800000'), ('k_cod', '0.600000'),
  ('k_book', '0.900000');

-- Automatic mark: 3 from 50 %, 4 from 70 %, 5 from 90 % of the questions answered right.
INSERT IGNORE INTO `keyvalue_rec` (`key_name`, `value`) VALUES
  ('is_auto_mark', 'true'), ('bound_2', '50'), ('bound_3', '70'), ('bound_4', '90');

-- Control tests offered; attestations limited to three attempts per student, ticket and day.
INSERT IGNORE INTO `keyvalue_rec` (`key_name`, `value`) VALUES
  ('en_control_mode', '1'), ('is_attest_lim', '1'), ('attest_attempts', '3');
