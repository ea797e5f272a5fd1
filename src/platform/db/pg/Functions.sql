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

CREATE OR REPLACE FUNCTION public.tsql_replicate(s text, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE WHEN n < 0 THEN NULL ELSE repeat(s, n) END;

CREATE OR REPLACE FUNCTION public.tsql_space(n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE WHEN n < 0 THEN NULL ELSE repeat(' ', n) END;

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

-- Replace(s, find, by), case ignored.
CREATE OR REPLACE FUNCTION public.tsql_replace(s text, find text, by text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE WHEN find = '' THEN s
              ELSE regexp_replace(s COLLATE "default", regexp_replace(find, '([.^$*+?()\[\]{}|\\])', '\\\1', 'g'),
                                  replace(by, '\', '\\'), 'gi') END;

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
CREATE OR REPLACE FUNCTION public.tsql_plus(a anycompatible, b anycompatible) RETURNS anycompatible
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  IF pg_typeof(a) IN ('text'::regtype, 'character'::regtype, 'character varying'::regtype) THEN
    RETURN a::text || b::text;
  END IF;
  RETURN a + b;
END
$$;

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

CREATE OR REPLACE FUNCTION public.tsql_convert(kind text, x anyelement, style integer DEFAULT NULL, n integer DEFAULT NULL)
  RETURNS text LANGUAGE plpgsql STABLE AS $$
DECLARE
  s text;
BEGIN
  IF x IS NULL THEN RETURN NULL; END IF;
  IF pg_typeof(x) IN ('timestamp without time zone'::regtype, 'timestamp with time zone'::regtype, 'date'::regtype) THEN
    s := public.tsql_date_text(x::text::timestamp, coalesce(style, 0));
  ELSE
    s := x::text;
    IF style IS NOT NULL AND btrim(s) <> '' AND s ~ '^\d{4}-\d{2}-\d{2}' THEN
      s := public.tsql_date_text(s::timestamp, style);
    END IF;
  END IF;
  IF n > 0 AND length(s) > n THEN s := left(s, n); END IF;
  IF n > 0 AND kind IN ('char', 'nchar') AND length(s) < n THEN s := rpad(s, n); END IF;
  RETURN s;
END
$$;

-- A decimal as the server converts it to text, with all its decimals.
CREATE OR REPLACE FUNCTION public.tsql_decimal_text(x numeric, places integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT round(x, places)::text $$;
CREATE OR REPLACE FUNCTION public.tsql_decimal_text(x double precision, places integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT round(x::numeric, places)::text $$;

-- Round(x, places[, truncate]): half away from zero; whole numbers stay whole.
CREATE OR REPLACE FUNCTION public.tsql_round(x numeric, places integer, cut integer DEFAULT 0) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN cut <> 0 THEN trunc(x, places) ELSE round(x, places) END $$;
CREATE OR REPLACE FUNCTION public.tsql_round(x double precision, places integer, cut integer DEFAULT 0) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT (CASE WHEN cut <> 0 THEN trunc(x::numeric, places) ELSE round(x::numeric, places) END)::double precision $$;
CREATE OR REPLACE FUNCTION public.tsql_round(x bigint, places integer, cut integer DEFAULT 0) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN places >= 0 THEN x WHEN cut <> 0 THEN trunc(x::numeric, places)::bigint ELSE round(x::numeric, places)::bigint END $$;
