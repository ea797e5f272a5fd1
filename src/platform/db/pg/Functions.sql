-- What a PostgreSQL server needs before the layer uses it: the collation of
-- text columns, the trigram extension and the SQL functions the layer's
-- PostgreSQL text calls, all in public. scripts/pg-server runs it in the
-- template its databases are cloned from, and the layer compiles it in to
-- prepare a server database itself (db::pg::prepareServerDatabase);
-- running it again changes nothing.

-- Text compares as on the embedded server: case ignored (and, through
-- bpchar, trailing blanks), Chinese by character.
CREATE COLLATION IF NOT EXISTS public.tsqlci (provider = icu, locale = 'und-u-ks-level2', deterministic = false);

CREATE EXTENSION IF NOT EXISTS pg_trgm WITH SCHEMA public;

-- Functions under the names and with the arguments of the embedded
-- server's (date parts come named as the translator normalises them:
-- year, quarter, month, dayofyear, day, week, iso_week, weekday, hour,
-- minute, second, millisecond); text functions ignore case where the
-- server's do.

-- A text column's value with its trailing blanks, which its cast to text
-- drops: for joining it to other text, as the server joins it.
CREATE OR REPLACE FUNCTION public.tsql_blanks_kept(s bpchar) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
  RETURN textin(bpcharout(s));

-- Len: characters without the trailing blanks.
CREATE OR REPLACE FUNCTION public.tsql_len(s text) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN length(rtrim(s, ' '));

CREATE OR REPLACE FUNCTION public.tsql_left(s text, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE WHEN n < 0 THEN NULL ELSE left(s, n) END;

CREATE OR REPLACE FUNCTION public.tsql_right(s text, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE WHEN n < 0 THEN NULL ELSE right(s, n) END;

-- Substring(s, start, length): a start before 1 takes from the first character.
CREATE OR REPLACE FUNCTION public.tsql_substring(s text, start integer, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE WHEN n < 0 THEN NULL
              WHEN start + n <= greatest(start, 1) THEN ''
              ELSE substr(s, greatest(start, 1), start + n - greatest(start, 1)) END;

-- Replicate and Space give at most 8,000 characters, as non-max text holds
-- (the embedded server's functions alike): never more is made.
CREATE OR REPLACE FUNCTION public.tsql_replicate(s text, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE WHEN n < 0 THEN NULL WHEN length(s) = 0 THEN s
              ELSE left(repeat(s, least(n, 8000 / length(s) + 1)), 8000) END;

CREATE OR REPLACE FUNCTION public.tsql_space(n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE WHEN n < 0 THEN NULL ELSE repeat(' ', least(n, 8000)) END;

CREATE OR REPLACE FUNCTION public.tsql_upper(s text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN upper(s COLLATE "default");

CREATE OR REPLACE FUNCTION public.tsql_lower(s text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN lower(s COLLATE "default");

-- CharIndex(needle, haystack[, start]): the place of needle at or after
-- start, case ignored; 0 when absent.
CREATE OR REPLACE FUNCTION public.tsql_charindex(needle text, haystack text, start integer DEFAULT 1) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE
    WHEN needle = '' OR greatest(start, 1) > length(haystack) THEN 0
    ELSE coalesce(nullif(strpos(lower(substr(haystack, greatest(start, 1)) COLLATE "default"),
                                lower(needle COLLATE "default")), 0) + greatest(start, 1) - 1, 0)
  END;

-- Replace(s, find, by), case ignored; cut where non-max text ends (a longer
-- text given keeps its length), so that nested replaces cannot multiply it.
CREATE OR REPLACE FUNCTION public.tsql_replace(s text, find text, by text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE WHEN find = '' THEN s
              ELSE left(regexp_replace(s COLLATE "default", regexp_replace(find, '([.^$*+?()\[\]{}|\\])', '\\\1', 'g'),
                                  replace(by, '\', '\\'), 'gi'), greatest(8000, length(s))) END;

-- Stuff(s, start, length, by): start outside s gives null.
CREATE OR REPLACE FUNCTION public.tsql_stuff(s text, start integer, n integer, by text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE WHEN start < 1 OR start > length(s) OR n < 0 THEN NULL
              ELSE overlay(s placing coalesce(by, '') from start for least(n, length(s))) END;

-- The week a day is in, weeks starting on Sunday (1970-01-04 was one).
CREATE OR REPLACE FUNCTION public.tsql_week_index(d date) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN floor((d - date '1970-01-04') / 7.0)::bigint;

-- DateDiff(part, a, b): the part boundaries crossed from a to b.
CREATE OR REPLACE FUNCTION public.tsql_datediff(part text, a timestamp, b timestamp) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE part
    WHEN 'year' THEN extract(year FROM b)::bigint - extract(year FROM a)::bigint
    WHEN 'quarter' THEN (extract(year FROM b)::bigint * 4 + extract(quarter FROM b)::bigint)
                      - (extract(year FROM a)::bigint * 4 + extract(quarter FROM a)::bigint)
    WHEN 'month' THEN (extract(year FROM b)::bigint * 12 + extract(month FROM b)::bigint)
                    - (extract(year FROM a)::bigint * 12 + extract(month FROM a)::bigint)
    WHEN 'day' THEN b::date - a::date
    WHEN 'dayofyear' THEN b::date - a::date
    WHEN 'weekday' THEN b::date - a::date
    WHEN 'week' THEN public.tsql_week_index(b::date) - public.tsql_week_index(a::date)
    WHEN 'iso_week' THEN public.tsql_week_index(b::date) - public.tsql_week_index(a::date)
    WHEN 'hour' THEN (b::date - a::date)::bigint * 24 + extract(hour FROM b)::bigint - extract(hour FROM a)::bigint
    WHEN 'minute' THEN (b::date - a::date)::bigint * 1440 + extract(hour FROM b)::bigint * 60 + extract(minute FROM b)::bigint
                       - extract(hour FROM a)::bigint * 60 - extract(minute FROM a)::bigint
    WHEN 'second' THEN extract(epoch FROM date_trunc('second', b) - date_trunc('second', a))::bigint
    WHEN 'millisecond' THEN round(extract(epoch FROM b - a) * 1000)::bigint
  END;

-- DateAdd(part, n, d): n whole parts added (a fraction is cut off).
CREATE OR REPLACE FUNCTION public.tsql_dateadd(part text, n double precision, d timestamp) RETURNS timestamp
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN d + trunc(n)::bigint * CASE part
    WHEN 'year' THEN interval '1 year'
    WHEN 'quarter' THEN interval '3 months'
    WHEN 'month' THEN interval '1 month'
    WHEN 'day' THEN interval '1 day'
    WHEN 'dayofyear' THEN interval '1 day'
    WHEN 'weekday' THEN interval '1 day'
    WHEN 'week' THEN interval '7 days'
    WHEN 'iso_week' THEN interval '7 days'
    WHEN 'hour' THEN interval '1 hour'
    WHEN 'minute' THEN interval '1 minute'
    WHEN 'second' THEN interval '1 second'
    WHEN 'millisecond' THEN interval '1 millisecond'
  END;

-- DatePart(part, d); weekday counts Sunday as 1.
CREATE OR REPLACE FUNCTION public.tsql_datepart(part text, d timestamp) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE part
    WHEN 'year' THEN extract(year FROM d)::bigint
    WHEN 'quarter' THEN extract(quarter FROM d)::bigint
    WHEN 'month' THEN extract(month FROM d)::bigint
    WHEN 'dayofyear' THEN extract(doy FROM d)::bigint
    WHEN 'day' THEN extract(day FROM d)::bigint
    WHEN 'week' THEN public.tsql_week_index(d::date) - public.tsql_week_index(date_trunc('year', d)::date) + 1
    WHEN 'weekday' THEN extract(dow FROM d)::bigint + 1
    WHEN 'hour' THEN extract(hour FROM d)::bigint
    WHEN 'minute' THEN extract(minute FROM d)::bigint
    WHEN 'second' THEN floor(extract(second FROM d))::bigint
    WHEN 'millisecond' THEN (extract(milliseconds FROM d)::bigint % 1000)
    WHEN 'iso_week' THEN extract(week FROM d)::bigint
    ELSE 0
  END;

CREATE OR REPLACE FUNCTION public.tsql_year(d timestamp) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN extract(year FROM d)::bigint;

CREATE OR REPLACE FUNCTION public.tsql_month(d timestamp) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN extract(month FROM d)::bigint;

CREATE OR REPLACE FUNCTION public.tsql_day(d timestamp) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN extract(day FROM d)::bigint;

-- IsNumeric: 1 when the text reads as a number, else 0.
CREATE OR REPLACE FUNCTION public.tsql_isnumeric(s text) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE WHEN s ~ '^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*$' THEN 1 ELSE 0 END;

-- Like(s, pattern[, escape]): T-SQL's LIKE where the plain LIKE over
-- lower() cannot stand in: % and _, classes [abc], [a-z] and [^...] (a ']'
-- right after '[' or '[^' is a member; a '[' without its ']' is itself),
-- an escape character; case ignored. (A bpchar value reaches it without
-- its trailing blanks, which the embedded server's LIKE keeps.)
CREATE OR REPLACE FUNCTION public.tsql_like(s text, pattern text, esc text DEFAULT NULL) RETURNS boolean
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
  p text := lower(pattern COLLATE "default");
  n integer := length(pattern);
  re text := '^';
  i integer := 1;
  j integer;
  k integer;
  c text;
  members text;
BEGIN
  IF s IS NULL OR pattern IS NULL THEN
    RETURN NULL;
  END IF;
  WHILE i <= n LOOP
    c := substr(p, i, 1);
    IF esc IS NOT NULL AND c = lower(esc COLLATE "default") AND i < n THEN
      i := i + 1;
      re := re || regexp_replace(substr(p, i, 1), '([^[:alnum:]])', '\\\1');
    ELSIF c = '%' THEN
      re := re || '.*';
    ELSIF c = '_' THEN
      re := re || '.';
    ELSIF c = '[' THEN
      j := i + 1;
      IF substr(p, j, 1) = '^' THEN j := j + 1; END IF;
      k := j;
      IF substr(p, k, 1) = ']' THEN k := k + 1; END IF;
      WHILE k <= n AND substr(p, k, 1) <> ']' LOOP k := k + 1; END LOOP;
      IF k > n THEN
        re := re || '\[';
      ELSE
        members := regexp_replace(substr(p, j, k - j), '([\\\[\]^])', '\\\1', 'g');
        re := re || '[' || CASE WHEN j > i + 1 THEN '^' ELSE '' END || members || ']';
        i := k;
      END IF;
    ELSE
      re := re || regexp_replace(c, '([^[:alnum:]])', '\\\1');
    END IF;
    i := i + 1;
  END LOOP;
  RETURN lower(s COLLATE "default") ~ (re || '$');
END
$$;

-- GetDate(): the server's clock, to the millisecond as datetime keeps it;
-- a session may pin it (korvex.clock), as the embedded server's can be.
CREATE OR REPLACE FUNCTION public.tsql_getdate() RETURNS timestamp(3)
  LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT coalesce(nullif(current_setting('korvex.clock', true), '')::timestamp(3), statement_timestamp()::timestamp(3)) $$;

-- A date as datetime keeps it: text read as a date, a date as it is.
CREATE OR REPLACE FUNCTION public.tsql_datetime(d text) RETURNS timestamp(3)
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT d::timestamp(3) $$;
CREATE OR REPLACE FUNCTION public.tsql_datetime(d timestamp) RETURNS timestamp(3)
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT d::timestamp(3) $$;

-- Round of a float, as of a numeric: half away from zero.
CREATE OR REPLACE FUNCTION public.round(x double precision, places integer) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT round(x::numeric, places)::double precision $$;

-- Decimal arithmetic held at its scale; numeric is exact already.
CREATE OR REPLACE FUNCTION public.tsql_decimal(x numeric, places integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT round(x, places) $$;
CREATE OR REPLACE FUNCTION public.tsql_decimal(x double precision, places integer) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT round(x::numeric, places)::double precision $$;
CREATE OR REPLACE FUNCTION public.tsql_truncate(x numeric, places integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT trunc(x, places) $$;
CREATE OR REPLACE FUNCTION public.tsql_truncate(x double precision, places integer) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT trunc(x::numeric, places)::double precision $$;

-- The divisor of '/' (PostgreSQL fails on zero itself) and '%'.
CREATE OR REPLACE FUNCTION public.tsql_divisor(x anyelement) RETURNS anyelement
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x $$;
CREATE OR REPLACE FUNCTION public.tsql_mod(a numeric, b numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a % b $$;

-- '+' whose operand types are known only when it runs: texts concatenate,
-- numbers add.
DROP FUNCTION IF EXISTS public.tsql_plus(anycompatible, anycompatible);
CREATE OR REPLACE FUNCTION public.tsql_plus(a text, b text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a || b $$;
CREATE OR REPLACE FUNCTION public.tsql_plus(a numeric, b numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a + b $$;
CREATE OR REPLACE FUNCTION public.tsql_plus(a double precision, b double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a + b $$;
CREATE OR REPLACE FUNCTION public.tsql_plus(a bigint, b bigint) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a + b $$;
-- Text compared with a number, converted as the server converts it.
CREATE OR REPLACE FUNCTION public.tsql_as_number(x text, kind text) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN kind = 'bit' AND lower(btrim(x)) IN ('true', 'false') THEN (lower(btrim(x)) = 'true')::integer
              WHEN btrim(x) = '' AND kind <> 'numeric' THEN 0
              WHEN kind = 'bit' THEN (btrim(x)::numeric <> 0)::integer
              ELSE btrim(x)::numeric END $$;
CREATE OR REPLACE FUNCTION public.tsql_as_number(x numeric, kind text) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x $$;

-- Convert and Cast by target: numbers, bits and dates typed as such (the
-- translator writes tsql_convert('int', x) as tsql_to_int(x), ...), text
-- through tsql_convert, with a date's style and the target's length.
CREATE OR REPLACE FUNCTION public.tsql_to_numeric(x text) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN btrim(x) = '' THEN 0 ELSE btrim(x)::numeric END $$;
CREATE OR REPLACE FUNCTION public.tsql_to_int(x text) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN btrim(x) = '' THEN 0 ELSE btrim(x)::bigint END $$;
CREATE OR REPLACE FUNCTION public.tsql_to_int(x numeric) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT trunc(x)::bigint $$;
CREATE OR REPLACE FUNCTION public.tsql_to_int(x double precision) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT trunc(x)::bigint $$;
CREATE OR REPLACE FUNCTION public.tsql_to_float(x text) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.tsql_to_numeric(x)::double precision $$;
CREATE OR REPLACE FUNCTION public.tsql_to_float(x double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x $$;
CREATE OR REPLACE FUNCTION public.tsql_to_float(x numeric) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x::double precision $$;
CREATE OR REPLACE FUNCTION public.tsql_to_bit(x text) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN lower(btrim(x)) IN ('true', 'false') THEN (lower(btrim(x)) = 'true')::integer
              ELSE (public.tsql_to_numeric(x) <> 0)::integer END $$;
CREATE OR REPLACE FUNCTION public.tsql_to_bit(x numeric) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT (x <> 0)::integer $$;
CREATE OR REPLACE FUNCTION public.tsql_to_bit(x double precision) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT (x <> 0)::integer $$;
CREATE OR REPLACE FUNCTION public.tsql_to_date(x text) RETURNS date
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x::timestamp::date $$;
CREATE OR REPLACE FUNCTION public.tsql_to_date(x timestamp) RETURNS date
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x::date $$;
CREATE OR REPLACE FUNCTION public.tsql_to_smalldatetime(x text) RETURNS timestamp(0)
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT date_trunc('minute', x::timestamp + interval '30 seconds') $$;
CREATE OR REPLACE FUNCTION public.tsql_to_smalldatetime(x timestamp) RETURNS timestamp(0)
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT date_trunc('minute', x + interval '30 seconds') $$;

-- A date as text in one of Convert's styles.
CREATE OR REPLACE FUNCTION public.tsql_date_text(d timestamp, style integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE style
    WHEN 1 THEN to_char(d, 'MM/DD/YY') WHEN 101 THEN to_char(d, 'MM/DD/YYYY')
    WHEN 2 THEN to_char(d, 'YY.MM.DD') WHEN 102 THEN to_char(d, 'YYYY.MM.DD')
    WHEN 3 THEN to_char(d, 'DD/MM/YY') WHEN 103 THEN to_char(d, 'DD/MM/YYYY')
    WHEN 4 THEN to_char(d, 'DD.MM.YY') WHEN 104 THEN to_char(d, 'DD.MM.YYYY')
    WHEN 5 THEN to_char(d, 'DD-MM-YY') WHEN 105 THEN to_char(d, 'DD-MM-YYYY')
    WHEN 8 THEN to_char(d, 'HH24:MI:SS') WHEN 108 THEN to_char(d, 'HH24:MI:SS')
    WHEN 10 THEN to_char(d, 'MM-DD-YY') WHEN 110 THEN to_char(d, 'MM-DD-YYYY')
    WHEN 11 THEN to_char(d, 'YY/MM/DD') WHEN 111 THEN to_char(d, 'YYYY/MM/DD')
    WHEN 12 THEN to_char(d, 'YYMMDD') WHEN 112 THEN to_char(d, 'YYYYMMDD')
    WHEN 20 THEN to_char(d, 'YYYY-MM-DD HH24:MI:SS') WHEN 120 THEN to_char(d, 'YYYY-MM-DD HH24:MI:SS')
    WHEN 21 THEN to_char(d, 'YYYY-MM-DD HH24:MI:SS.MS') WHEN 25 THEN to_char(d, 'YYYY-MM-DD HH24:MI:SS.MS')
    WHEN 121 THEN to_char(d, 'YYYY-MM-DD HH24:MI:SS.MS')
    WHEN 23 THEN to_char(d, 'YYYY-MM-DD') WHEN 126 THEN to_char(d, 'YYYY-MM-DD"T"HH24:MI:SS.MS')
    ELSE CASE WHEN d = date_trunc('day', d) THEN to_char(d, 'YYYY-MM-DD') ELSE to_char(d, 'YYYY-MM-DD HH24:MI:SS') END END $$;

CREATE OR REPLACE FUNCTION public.tsql_convert_text(kind text, s text, d timestamp, style integer, n integer)
  RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  IF s IS NULL THEN RETURN NULL; END IF;
  IF d IS NOT NULL THEN
    s := public.tsql_date_text(d, coalesce(style, 0));
  ELSIF style IS NOT NULL AND s ~ '^\d{4}-\d{2}-\d{2}' THEN
    s := public.tsql_date_text(s::timestamp, style);
  END IF;
  IF n > 0 AND length(s) > n THEN s := left(s, n); END IF;
  IF n > 0 AND kind IN ('char', 'nchar') AND length(s) < n THEN s := rpad(s, least(n, 8000)); END IF;
  RETURN s;
END
$$;
CREATE OR REPLACE FUNCTION public.tsql_convert(kind text, x anyelement, style integer DEFAULT NULL, n integer DEFAULT NULL)
  RETURNS text LANGUAGE sql STABLE AS $$
  SELECT public.tsql_convert_text(kind, x::text,
           CASE WHEN pg_typeof(x) IN ('timestamp without time zone'::regtype, 'date'::regtype) THEN x::text::timestamp END,
           style, n) $$;

-- A decimal as the server converts it to text, with all its decimals.
CREATE OR REPLACE FUNCTION public.tsql_decimal_text(x numeric, places integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT round(x, places)::text $$;
CREATE OR REPLACE FUNCTION public.tsql_decimal_text(x double precision, places integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT round(x::numeric, places)::text $$;

-- Text and a number add as numbers, the text converted: beside a whole
-- number to a whole number ('1.5' + 1 fails, as on the server).
CREATE OR REPLACE FUNCTION public.tsql_text_as_int(a text) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN btrim(a) = '' THEN 0 ELSE btrim(a)::bigint END $$;
CREATE OR REPLACE FUNCTION public.tsql_plus(a text, b integer) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.tsql_text_as_int(a) + b $$;
CREATE OR REPLACE FUNCTION public.tsql_plus(a integer, b text) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a + public.tsql_text_as_int(b) $$;
CREATE OR REPLACE FUNCTION public.tsql_plus(a text, b bigint) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.tsql_text_as_int(a) + b $$;
CREATE OR REPLACE FUNCTION public.tsql_plus(a bigint, b text) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a + public.tsql_text_as_int(b) $$;
CREATE OR REPLACE FUNCTION public.tsql_plus(a text, b numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.tsql_as_number(a, 'numeric') + b $$;
CREATE OR REPLACE FUNCTION public.tsql_plus(a numeric, b text) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a + public.tsql_as_number(b, 'numeric') $$;
CREATE OR REPLACE FUNCTION public.tsql_plus(a text, b double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.tsql_as_number(a, 'numeric') + b $$;
CREATE OR REPLACE FUNCTION public.tsql_plus(a double precision, b text) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a + public.tsql_as_number(b, 'numeric') $$;

-- Round(x, places[, truncate]): half away from zero; whole numbers stay whole.
CREATE OR REPLACE FUNCTION public.tsql_round(x numeric, places integer, cut integer DEFAULT 0) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN cut <> 0 THEN trunc(x, places) ELSE round(x, places) END $$;
CREATE OR REPLACE FUNCTION public.tsql_round(x double precision, places integer, cut integer DEFAULT 0) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT (CASE WHEN cut <> 0 THEN trunc(x::numeric, places) ELSE round(x::numeric, places) END)::double precision $$;
CREATE OR REPLACE FUNCTION public.tsql_round(x bigint, places integer, cut integer DEFAULT 0) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN places >= 0 THEN x WHEN cut <> 0 THEN trunc(x::numeric, places)::bigint ELSE round(x::numeric, places)::bigint END $$;

-- DataLength: bytes of a value as the server keeps it: text a byte a
-- character of ASCII and two of any other (its double-byte code page),
-- Unicode text (the second argument) two a character, whole numbers four,
-- floats eight.
CREATE OR REPLACE FUNCTION public.tsql_datalength(x bytea) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT length(x) $$;
CREATE OR REPLACE FUNCTION public.tsql_datalength(x text) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  AS $$ SELECT length(x) + length(regexp_replace(x COLLATE "default", '[\x01-\x7f]', '', 'g')) $$;
-- a text column keeps its trailing blanks (which its cast to text drops)
CREATE OR REPLACE FUNCTION public.tsql_datalength(x bpchar) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN x IS NULL THEN NULL ELSE public.tsql_datalength(concat(x)) END $$;
CREATE OR REPLACE FUNCTION public.tsql_datalength(x bpchar, kind text) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN x IS NULL THEN NULL ELSE 2 * length(concat(x)) END $$;
CREATE OR REPLACE FUNCTION public.tsql_datalength(x text, kind text) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT 2 * length(x) $$;
CREATE OR REPLACE FUNCTION public.tsql_datalength(x bigint) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN x IS NULL THEN NULL ELSE 4 END $$;
CREATE OR REPLACE FUNCTION public.tsql_datalength(x double precision) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN x IS NULL THEN NULL ELSE 8 END $$;

-- Convert of a literal, whose type is known only as text.
CREATE OR REPLACE FUNCTION public.tsql_convert(kind text, x text, style integer DEFAULT NULL, n integer DEFAULT NULL)
  RETURNS text LANGUAGE sql STABLE AS $$ SELECT public.tsql_convert_text(kind, x, NULL, style, n) $$;

-- SysObjects, SysColumns and object_id() of a database: a schema named as
-- the translator names it ('' or 'main' the current one, 'temp' the
-- session's temp tables, 'MSDB', another database's name). Ids are oids;
-- names as the schema's __columns spells them, where it keeps the table
-- (each table's spelling found through the catalogue's key, not by reading
-- the whole catalogue once for every table).
CREATE OR REPLACE FUNCTION public.tsql_schema(s text) RETURNS oid
  LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN coalesce(s, '') = '' OR lower(s) = 'main' THEN (SELECT oid FROM pg_namespace WHERE nspname = current_schema())
              WHEN lower(s) = 'temp' THEN pg_my_temp_schema()
              ELSE (SELECT oid FROM pg_namespace WHERE nspname = lower(s)) END $$;

-- The column catalogue (__columns) of a schema; null when it keeps none.
CREATE OR REPLACE FUNCTION public.tsql_columns_table(ns oid) RETURNS regclass
  LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT c.oid::regclass FROM pg_class c WHERE c.relnamespace = ns AND c.relname = '__columns' $$;

CREATE OR REPLACE FUNCTION public.tsql_sysobjects(s text)
  RETURNS TABLE (id bigint, name text, xtype text, type text, uid integer, parent_obj integer, status integer)
  LANGUAGE plpgsql STABLE AS $$
DECLARE
  ns oid := public.tsql_schema(s);
  kept regclass := public.tsql_columns_table(ns);
BEGIN
  RETURN QUERY EXECUTE format(
    'SELECT c.oid::bigint, coalesce((SELECT k.tbl::text FROM %s k WHERE k.tbl = c.relname::bpchar COLLATE public.tsqlci
                                       AND lower(k.tbl::text) COLLATE "C" = c.relname::text LIMIT 1),
                                    c.relname::text),
            CASE c.relkind WHEN ''v'' THEN ''V'' ELSE ''U'' END, CASE c.relkind WHEN ''v'' THEN ''V'' ELSE ''U'' END, 1, 0, 0
     FROM pg_class c
     WHERE c.relnamespace = $1 AND c.relkind IN (''r'', ''v'', ''p'') AND left(c.relname, 2) <> ''__''',
    coalesce(kept::text, '(SELECT NULL::text AS tbl WHERE false)'))
    USING ns;
END
$$;

-- SQL Server's type number of a T-SQL type name (108 numeric, 167 varchar, ...).
CREATE OR REPLACE FUNCTION public.tsql_type_number(t text) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE lower(t) WHEN 'image' THEN 34 WHEN 'text' THEN 35 WHEN 'uniqueidentifier' THEN 36 WHEN 'date' THEN 40
    WHEN 'tinyint' THEN 48 WHEN 'smallint' THEN 52 WHEN 'int' THEN 56 WHEN 'integer' THEN 56
    WHEN 'smalldatetime' THEN 58 WHEN 'real' THEN 59 WHEN 'money' THEN 60 WHEN 'datetime' THEN 61 WHEN 'float' THEN 62
    WHEN 'ntext' THEN 99 WHEN 'bit' THEN 104 WHEN 'decimal' THEN 106 WHEN 'numeric' THEN 108 WHEN 'smallmoney' THEN 122
    WHEN 'bigint' THEN 127 WHEN 'varbinary' THEN 165 WHEN 'varchar' THEN 167 WHEN 'binary' THEN 173 WHEN 'char' THEN 175
    WHEN 'nvarchar' THEN 231 WHEN 'nchar' THEN 239 ELSE 0 END $$;

-- The columns with their T-SQL types from the schema's __columns where it
-- keeps them (temp tables: from PostgreSQL's types).
CREATE OR REPLACE FUNCTION public.tsql_syscolumns(s text)
  RETURNS TABLE (id bigint, name text, colid integer, colorder integer, xtype integer, xusertype integer, type integer,
                 length integer, prec integer, xprec integer, scale integer, xscale integer, isnullable integer)
  LANGUAGE plpgsql STABLE AS $$
DECLARE
  ns oid := public.tsql_schema(s);
  kept regclass := public.tsql_columns_table(ns);
BEGIN
  RETURN QUERY EXECUTE format(
    'SELECT c.oid::bigint, coalesce(k.col::text, a.attname::text), a.attnum::integer, a.attnum::integer, n.x, n.x, n.x,
            coalesce(k.length, CASE WHEN a.attlen > 0 THEN a.attlen::integer ELSE 0 END),
            coalesce(k.prec, CASE WHEN a.atttypid = 1700 THEN ((a.atttypmod - 4) >> 16) & 65535 ELSE 0 END),
            coalesce(k.prec, CASE WHEN a.atttypid = 1700 THEN ((a.atttypmod - 4) >> 16) & 65535 ELSE 0 END),
            coalesce(k.scale, CASE WHEN a.atttypid = 1700 THEN (a.atttypmod - 4) & 65535 ELSE 0 END),
            coalesce(k.scale, CASE WHEN a.atttypid = 1700 THEN (a.atttypmod - 4) & 65535 ELSE 0 END),
            CASE WHEN a.attnotnull THEN 0 ELSE 1 END
     FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
     LEFT JOIN %s k ON lower(k.tbl::text) COLLATE "C" = c.relname::text AND lower(k.col::text) COLLATE "C" = a.attname::text
     CROSS JOIN LATERAL (SELECT CASE WHEN k.type IS NOT NULL THEN public.tsql_type_number(k.type)
                           ELSE CASE a.atttypid WHEN 1700 THEN 108 WHEN 1042 THEN 167 WHEN 25 THEN 167 WHEN 23 THEN 56
                                  WHEN 21 THEN 52 WHEN 20 THEN 127 WHEN 701 THEN 62 WHEN 700 THEN 59 WHEN 1114 THEN 61
                                  WHEN 1082 THEN 40 WHEN 17 THEN 34 ELSE 0 END END AS x) n
     WHERE c.relnamespace = $1 AND c.relkind IN (''r'', ''v'', ''p'') AND left(c.relname, 2) <> ''__''',
    coalesce(kept::text, '(SELECT NULL::text AS tbl, NULL::text AS col, NULL::text AS type, NULL::integer AS length,
                                  NULL::integer AS prec, NULL::integer AS scale WHERE false)'))
    USING ns;
END
$$;

CREATE OR REPLACE FUNCTION public.tsql_object_id(s text, name text) RETURNS bigint
  LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT c.oid::bigint FROM pg_class c
  WHERE c.relnamespace = public.tsql_schema(CASE WHEN left(name, 1) = '#' THEN 'temp' ELSE s END) AND c.relname = lower(name) $$;

-- object_id('[db].[dbo].[name]') of a name known only when it runs.
CREATE OR REPLACE FUNCTION public.tsql_object_id(qualified text) RETURNS bigint
  LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT public.tsql_object_id(
           CASE WHEN array_length(p, 1) >= 3 AND lower(p[1]) = 'tempdb' THEN 'temp'
                WHEN array_length(p, 1) >= 3 THEN p[1] ELSE '' END, p[array_length(p, 1)])
  FROM (SELECT string_to_array(replace(replace(qualified, '[', ''), ']', ''), '.') AS p) x $$;

-- Sum and Avg of decimals held at their scale (numeric adds up exactly).
CREATE OR REPLACE AGGREGATE public.tsql_sum(numeric) (SFUNC = numeric_add, STYPE = numeric);
CREATE OR REPLACE AGGREGATE public.tsql_sum(double precision) (SFUNC = float8pl, STYPE = double precision);
CREATE OR REPLACE FUNCTION public.tsql_avg_step(state numeric[], x numeric, places integer) RETURNS numeric[]
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN x IS NULL THEN state
              ELSE ARRAY[coalesce(state[1], 0) + x, coalesce(state[2], 0) + 1, coalesce(places, 6)::numeric] END $$;
CREATE OR REPLACE FUNCTION public.tsql_avg_step(state numeric[], x numeric) RETURNS numeric[]
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.tsql_avg_step(state, x, greatest(scale(x), 6)) $$;
CREATE OR REPLACE FUNCTION public.tsql_avg_final(state numeric[]) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN state[2] > 0 THEN trunc(state[1] / state[2], state[3]::integer) END $$;
CREATE OR REPLACE AGGREGATE public.tsql_avg(numeric, integer)
  (SFUNC = public.tsql_avg_step, STYPE = numeric[], FINALFUNC = public.tsql_avg_final);
CREATE OR REPLACE AGGREGATE public.tsql_avg(numeric)
  (SFUNC = public.tsql_avg_step, STYPE = numeric[], FINALFUNC = public.tsql_avg_final);

-- Ceiling, Floor, Sign, Sqrt, Square, Power.
CREATE OR REPLACE FUNCTION public.tsql_ceiling(x numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ceil(x) $$;
CREATE OR REPLACE FUNCTION public.tsql_floor(x numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT floor(x) $$;
CREATE OR REPLACE FUNCTION public.tsql_sign(x numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sign(x) $$;
CREATE OR REPLACE FUNCTION public.tsql_sqrt(x double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sqrt(x) $$;
CREATE OR REPLACE FUNCTION public.tsql_square(x double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x * x $$;
CREATE OR REPLACE FUNCTION public.tsql_power(x numeric, y numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT power(x, y) $$;

-- IsDate, NewID, Str.
CREATE OR REPLACE FUNCTION public.tsql_isdate(x text) RETURNS integer
  LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  IF x IS NULL OR btrim(x) = '' THEN RETURN 0; END IF;
  PERFORM x::timestamp;
  RETURN 1;
EXCEPTION WHEN others THEN
  RETURN 0;
END
$$;
CREATE OR REPLACE FUNCTION public.tsql_newid() RETURNS text
  LANGUAGE sql VOLATILE AS $$ SELECT upper(gen_random_uuid()::text) $$;
-- Str(x, length, places): the length from 1 to 8,000, the places up to 16,
-- as the embedded server's.
CREATE OR REPLACE FUNCTION public.tsql_str(x double precision, len integer DEFAULT 10, places integer DEFAULT 0) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN length(t) > w THEN repeat('*', w) ELSE lpad(t, w) END
  FROM (SELECT round(x::numeric, least(greatest(places, 0), 16))::text AS t, least(greatest(len, 1), 8000) AS w) v $$;

-- Part of a date as its canonical text (Convert(varchar(10), d, 20) and the like).
CREATE OR REPLACE FUNCTION public.substr(d timestamp, start integer, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT substr(to_char(d, 'YYYY-MM-DD HH24:MI:SS'), start, n) $$;

-- The columns a database (schema) keeps for a table in its __columns, in
-- order; none for a schema without one.
CREATE OR REPLACE FUNCTION public.tsql_kept_columns(s text, t text)
  RETURNS TABLE (tbl text, col text, type text, length integer, prec integer, scale integer, identity integer,
                 nullable integer, pk integer)
  LANGUAGE plpgsql STABLE AS $$
BEGIN
  IF to_regclass(format('%I.__columns', s)) IS NULL THEN
    RETURN;
  END IF;
  RETURN QUERY EXECUTE format(
    'SELECT tbl::text, col::text, type, length, prec, scale, identity, nullable, pk FROM %I.__columns
     WHERE tbl = $1::bpchar ORDER BY ordinal', s)
    USING t;
END
$$;

-- A number in a numeric, money or smallmoney's range (kind 0, 1, 2); beyond
-- it the statement fails with the server's overflow.
CREATE OR REPLACE FUNCTION public.tsql_numeric(x numeric, bound numeric, kind integer) RETURNS numeric
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  IF x IS NOT NULL AND (CASE WHEN kind = 0 THEN abs(x) >= bound ELSE abs(x) > bound END) THEN
    RAISE EXCEPTION 'Arithmetic overflow error converting expression to data type %.',
      CASE kind WHEN 0 THEN 'numeric' WHEN 1 THEN 'money' ELSE 'smallmoney' END USING ERRCODE = '22003';
  END IF;
  RETURN x;
END
$$;
CREATE OR REPLACE FUNCTION public.tsql_numeric(x double precision, bound numeric, kind integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.tsql_numeric(x::numeric, bound, kind) $$;
