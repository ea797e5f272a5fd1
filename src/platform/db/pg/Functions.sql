-- What a PostgreSQL server needs before the layer uses it: the collation of
-- text columns, the trigram extension and the SQL functions the layer's
-- PostgreSQL text calls, all in public. Run once in the database every
-- server database is cloned from; running it again changes nothing.

-- Text compares as on the embedded server: case ignored (and, through
-- bpchar, trailing blanks), Chinese by character.
CREATE COLLATION IF NOT EXISTS public.tsqlci (provider = icu, locale = 'und-u-ks-level2', deterministic = false);

CREATE EXTENSION IF NOT EXISTS pg_trgm WITH SCHEMA public;

-- Len: characters without the trailing blanks.
CREATE OR REPLACE FUNCTION public.tsql_len(s text) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN length(rtrim(s, ' '));

CREATE OR REPLACE FUNCTION public.tsql_right(s text, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE WHEN n < 0 THEN NULL ELSE right(s, n) END;

CREATE OR REPLACE FUNCTION public.tsql_replicate(s text, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE WHEN n < 0 THEN NULL ELSE repeat(s, n) END;

CREATE OR REPLACE FUNCTION public.tsql_space(n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE WHEN n < 0 THEN NULL ELSE repeat(' ', n) END;

-- CharIndex(needle, haystack[, start]): the 1-based place of needle at or
-- after start, case ignored; 0 when absent.
CREATE OR REPLACE FUNCTION public.tsql_charindex(needle text, haystack text, start integer DEFAULT 1) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE
    WHEN needle IS NULL OR haystack IS NULL THEN NULL
    WHEN needle = '' THEN 0
    ELSE coalesce(nullif(strpos(lower(substr(haystack, greatest(start, 1))), lower(needle)), 0)
                  + greatest(start, 1) - 1, 0)
  END;

-- DateDiff(part, a, b): the number of part boundaries crossed from a to b.
CREATE OR REPLACE FUNCTION public.tsql_datediff(part text, a timestamp, b timestamp) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE lower(part)
    WHEN 'year' THEN extract(year FROM b)::bigint - extract(year FROM a)::bigint
    WHEN 'yy' THEN extract(year FROM b)::bigint - extract(year FROM a)::bigint
    WHEN 'yyyy' THEN extract(year FROM b)::bigint - extract(year FROM a)::bigint
    WHEN 'quarter' THEN (extract(year FROM b)::bigint * 4 + extract(quarter FROM b)::bigint)
                      - (extract(year FROM a)::bigint * 4 + extract(quarter FROM a)::bigint)
    WHEN 'month' THEN (extract(year FROM b)::bigint * 12 + extract(month FROM b)::bigint)
                    - (extract(year FROM a)::bigint * 12 + extract(month FROM a)::bigint)
    WHEN 'mm' THEN (extract(year FROM b)::bigint * 12 + extract(month FROM b)::bigint)
                 - (extract(year FROM a)::bigint * 12 + extract(month FROM a)::bigint)
    WHEN 'day' THEN b::date - a::date
    WHEN 'dd' THEN b::date - a::date
    WHEN 'd' THEN b::date - a::date
    WHEN 'week' THEN ((b::date - extract(dow FROM b)::integer) - (a::date - extract(dow FROM a)::integer)) / 7
    WHEN 'hour' THEN (b::date - a::date)::bigint * 24 + extract(hour FROM b)::bigint - extract(hour FROM a)::bigint
    WHEN 'minute' THEN ((b::date - a::date)::bigint * 24 + extract(hour FROM b)::bigint - extract(hour FROM a)::bigint) * 60
                       + extract(minute FROM b)::bigint - extract(minute FROM a)::bigint
    WHEN 'second' THEN extract(epoch FROM date_trunc('second', b) - date_trunc('second', a))::bigint
  END;

-- IsNumeric: 1 when the text reads as a number, else 0.
CREATE OR REPLACE FUNCTION public.tsql_isnumeric(s text) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN CASE WHEN s ~ '^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*$' THEN 1 ELSE 0 END;
