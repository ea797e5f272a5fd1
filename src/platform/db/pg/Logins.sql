-- How the program's logins are made and changed on a server that
-- scripts/pg-server makes: its system administrators (members of
-- korvex_sysadmin, sa among them) are no superusers and may not create
-- roles, so they change logins through these functions, which run as the
-- cluster's administrator and touch no role but the program's logins (the
-- members of korvex_login). scripts/pg-server runs this file, as the
-- cluster's administrator, in each database of the server at each start;
-- running it again changes nothing. Names come in lower case, as the
-- layer gives them (db::pg, PgLogins.h).

CREATE SCHEMA IF NOT EXISTS korvex_admin;
REVOKE ALL ON SCHEMA korvex_admin FROM PUBLIC;
GRANT USAGE ON SCHEMA korvex_admin TO korvex_sysadmin;

-- Refuses a role that is not one of the program's logins.
CREATE OR REPLACE FUNCTION korvex_admin.require_login(login text) RETURNS void
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid JOIN pg_roles r ON r.oid = m.member
                 WHERE g.rolname = 'korvex_login' AND r.rolname = login AND NOT r.rolsuper) THEN
    RAISE EXCEPTION '''%'' is not a valid login or you do not have permission.', login USING ERRCODE = '42501';
  END IF;
END $$;

-- Refuses a name the server keeps for itself (public, current_user, the
-- pg_ and korvex_ roles, ...) or one it would cut short.
CREATE OR REPLACE FUNCTION korvex_admin.require_free_name(login text) RETURNS void
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF login IS NULL OR login = '' OR octet_length(login) > 63 OR login <> lower(login)
     OR login IN ('public', 'none', 'all', 'current_user', 'current_role', 'session_user', 'user', 'postgres')
     OR login LIKE 'pg\_%' OR login LIKE 'korvex\_%' THEN
    RAISE EXCEPTION 'The name ''%'' is reserved or not a login name.', login USING ERRCODE = '42939';
  END IF;
END $$;

-- The connections one login may hold at once: a quarter of the server's
-- (ten at least) stay free for sa and the other logins' desks, so that no
-- login, with an account or without, takes every connection.
CREATE OR REPLACE FUNCTION korvex_admin.login_connection_limit() RETURNS integer
  LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp
  RETURN greatest(1, (current_setting('max_connections')::integer - current_setting('superuser_reserved_connections')::integer)
                     - greatest(10, (current_setting('max_connections')::integer
                                     - current_setting('superuser_reserved_connections')::integer) / 4));

-- A login that is the server's last system administrator keeps the role:
-- the server is never left with none (sa is always one). Waits for another
-- change of the administrators, so that two cannot each take the other's.
-- Its refusals are worded for the user (the layer shows them as raised).
CREATE OR REPLACE FUNCTION korvex_admin.require_other_sysadmin(login text) RETURNS void
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM pg_advisory_xact_lock(hashtext('korvex_sysadmin'));
  IF login = 'sa' THEN
    RAISE EXCEPTION '登录名 sa 始终是系统管理员，不能取消。';
  END IF;
  IF pg_has_role(login, 'korvex_sysadmin', 'MEMBER') AND NOT EXISTS (
       SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid JOIN pg_roles r ON r.oid = m.member
       WHERE g.rolname = 'korvex_sysadmin' AND r.rolname <> login AND r.rolcanlogin) THEN
    RAISE EXCEPTION '登录名 ''%'' 是服务器最后一个系统管理员，不能取消或删除：服务器至少要有一个系统管理员。', login;
  END IF;
END $$;

-- Makes a login (a role that logs in, with nothing but its password) or
-- changes its password; a null password lets it log in nowhere. The
-- password comes as the client hashed it (a SCRAM-SHA-256 verifier): the
-- password itself never reaches the server, its statements or its log, and
-- a failure names the login only.
CREATE OR REPLACE FUNCTION korvex_admin.set_login(login text, password text) RETURNS void
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM korvex_admin.require_free_name(login);
  IF password IS NOT NULL AND password !~ '^SCRAM-SHA-256\$[0-9]+:[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]+:[A-Za-z0-9+/=]+$' THEN
    RAISE EXCEPTION 'The password of ''%'' is not given hashed.', login USING ERRCODE = '22023';
  END IF;
  IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = login) THEN
    PERFORM korvex_admin.require_login(login);
  END IF;
  BEGIN
    IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = login) THEN
      EXECUTE format('ALTER ROLE %I WITH PASSWORD %L', login, password);
    ELSE
      EXECUTE format('CREATE ROLE %I WITH LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS '
                     'PASSWORD %L IN ROLE korvex_login', login, password);
    END IF;
    IF login <> 'sa' THEN
      EXECUTE format('ALTER ROLE %I CONNECTION LIMIT %s', login, korvex_admin.login_connection_limit());
    END IF;
  EXCEPTION WHEN OTHERS THEN
    -- Without the statement, which holds the password's verifier.
    RAISE EXCEPTION 'The login ''%'' could not be set.', login USING ERRCODE = SQLSTATE;
  END;
END $$;

-- Drops a login; what it made in this database goes to the administrators.
CREATE OR REPLACE FUNCTION korvex_admin.drop_login(login text) RETURNS void
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM korvex_admin.require_login(login);
  IF login = 'sa' THEN
    RAISE EXCEPTION 'The login sa cannot be dropped.' USING ERRCODE = '42501';
  END IF;
  PERFORM korvex_admin.require_other_sysadmin(login);
  EXECUTE format('REASSIGN OWNED BY %I TO korvex_sysadmin', login);
  EXECUTE format('DROP OWNED BY %I', login);
  EXECUTE format('DROP ROLE %I', login);
END $$;

-- Makes a login a system administrator or takes it back (its sessions then
-- act as korvex_sysadmin: db::pg::Session).
CREATE OR REPLACE FUNCTION korvex_admin.set_sysadmin(login text, sysadmin boolean) RETURNS void
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM korvex_admin.require_login(login);
  IF sysadmin THEN
    EXECUTE format('GRANT korvex_sysadmin TO %I', login);
  ELSE
    PERFORM korvex_admin.require_other_sysadmin(login);
    EXECUTE format('REVOKE korvex_sysadmin FROM %I', login);
  END IF;
END $$;

-- Keeps a login's default database or the databases granted to it (the
-- names joined by commas) as its settings in this database; an empty value
-- forgets them.
CREATE OR REPLACE FUNCTION korvex_admin.keep_setting(login text, setting text, value text) RETURNS void
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM korvex_admin.require_login(login);
  IF setting NOT IN ('default_database', 'databases') THEN
    RAISE EXCEPTION 'No login setting %.', setting USING ERRCODE = '22023';
  END IF;
  IF coalesce(value, '') = '' THEN
    EXECUTE format('ALTER ROLE %I IN DATABASE %I RESET korvex.%s', login, current_database(), setting);
  ELSE
    EXECUTE format('ALTER ROLE %I IN DATABASE %I SET korvex.%s = %L', login, current_database(), setting, value);
  END IF;
END $$;

DO $$
DECLARE f text;
BEGIN
  FOREACH f IN ARRAY ARRAY['require_login(text)', 'require_free_name(text)', 'set_login(text, text)', 'drop_login(text)',
                           'set_sysadmin(text, boolean)', 'keep_setting(text, text, text)', 'login_connection_limit()',
                           'require_other_sysadmin(text)'] LOOP
    EXECUTE 'REVOKE ALL ON FUNCTION korvex_admin.' || f || ' FROM PUBLIC';
    EXECUTE 'GRANT EXECUTE ON FUNCTION korvex_admin.' || f || ' TO korvex_sysadmin';
  END LOOP;
END $$;

-- The logins made before their connections were limited get the limit too.
DO $$
DECLARE r record;
BEGIN
  FOR r IN SELECT l.rolname FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid JOIN pg_roles l ON l.oid = m.member
           WHERE g.rolname = 'korvex_login' AND l.rolname <> 'sa' AND NOT l.rolsuper AND l.rolconnlimit = -1 LOOP
    EXECUTE format('ALTER ROLE %I CONNECTION LIMIT %s', r.rolname, korvex_admin.login_connection_limit());
  END LOOP;
END $$;
