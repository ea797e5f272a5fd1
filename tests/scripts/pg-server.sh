#!/usr/bin/env bash
# Who reaches a server scripts/pg-server makes, tried with PostgreSQL's own
# client on a cluster of its own: another account of this machine gets in
# neither through the socket nor without a password, the cluster's
# administrator only through the socket as the account running the server,
# sa with its password but as no superuser, and a desk on another address
# over TLS only, with the password; no login takes every connection, and
# the server keeps an administrator; a restart keeps the port, the password
# and the networks. .ci/run runs it as root (the other account is nobody).
set -uo pipefail
unset PGPASSFILE PGPASSWORD PGSSLMODE PGHOST PGPORT PGUSER PGDATABASE
root="$(cd "$(dirname "$0")/../.." && pwd)"
dir="$(mktemp -d /tmp/korvex-pgserver.XXXXXX)"
trap '"$root/scripts/pg-server" --stop "$dir" >/dev/null 2>&1; rm -rf "$dir"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }
ok() { local what="$1"; shift; "$@" >/dev/null 2>&1 || fail "$what"; }
refused() { local what="$1"; shift; "$@" >/dev/null 2>&1 && fail "$what (it was let in)"; }
# One value read with psql, never asking for a password.
value() { psql -X -w -At "$@" 2>/dev/null; }

# This machine's address on its network, as a desk elsewhere would reach it.
address="$(hostname -I 2>/dev/null | tr ' ' '\n' | grep -m1 -E '^[0-9]+(\.[0-9]+){3}$')"
options=(--password 'pw: 1\')
[ -n "$address" ] && options+=(--listen "$address" --allow "$address/32")
server="$("$root/scripts/pg-server" "${options[@]}" "$dir" | tail -1)" || { echo "FAILED: the server did not start"; exit 1; }
port="${server##*:}"
sa=(-h 127.0.0.1 -p "$port" -U sa -d korvex)

grep -qw trust "$dir/data/pg_hba.conf" && fail "pg_hba.conf trusts someone"
[ "$(stat -c %a "$dir")" = 700 ] || fail "the socket's folder is open to others"
if [ "$(id -u)" -eq 0 ]; then
  refused "another account through the socket" runuser -u nobody -- psql -X -w -h "$dir" -p "$port" -U postgres -d postgres -c 'select 1'
  refused "another account as sa without a password" runuser -u nobody -- psql -X -w "${sa[@]}" -c 'select 1'
  refused "another account as the administrator over loopback" \
    runuser -u nobody -- env PGPASSWORD=x psql -X -w -h 127.0.0.1 -p "$port" -U postgres -d postgres -c 'select 1'
  refused "the administrator over loopback" runuser -u postgres -- psql -X -w -h 127.0.0.1 -p "$port" -U postgres -d postgres -c 'select 1'
  ok "the administrator through the socket" runuser -u postgres -- psql -X -w -h "$dir" -p "$port" -U postgres -d postgres -c 'select 1'
else
  echo "not root: the other account's tries are left out"
fi
refused "sa with a wrong password" env PGPASSWORD=wrong psql -X -w "${sa[@]}" -c 'select 1'
export PGPASSWORD='pw: 1\'
[ "$(value "${sa[@]}" -c 'select rolsuper or rolcreaterole from pg_roles where rolname = session_user')" = f ] \
  || fail "sa does not log in with its password, or is a superuser"
refused "sa reads pg_authid" psql -X -w "${sa[@]}" -v ON_ERROR_STOP=1 -c 'select rolpassword from pg_authid'
refused "sa runs a program on the server" psql -X -w "${sa[@]}" -v ON_ERROR_STOP=1 -c "copy (select 1) to program 'true'"

desk() {
  if [ -z "$address" ]; then
    echo "no address but loopback: the desk elsewhere is left out"
    return
  fi
  local at=(-h "$address" -p "$port" -U sa -d korvex)
  [ "$(PGSSLMODE=require value "${at[@]}" -c 'select ssl from pg_stat_ssl where pid = pg_backend_pid()')" = t ] \
    || fail "a desk on $address does not connect over TLS with the password$1"
  # As the program's desks connect: TLS, and SCRAM bound to the channel.
  [ "$(PGSSLMODE=require PGCHANNELBINDING=require value "${at[@]}" -c 'select 1')" = 1 ] \
    || fail "a desk on $address cannot bind its login to the TLS channel$1"
  refused "a desk on $address in clear$1" env PGSSLMODE=disable psql -X -w "${at[@]}" -c 'select 1'
  refused "a desk on $address without a password$1" env -u PGPASSWORD PGSSLMODE=require psql -X -w "${at[@]}" -c 'select 1'
}
desk ""

desk_test="${build:-$root/build}/tests/test_platform_db"
# No login takes every connection: one made through korvex_admin holds no
# more than its share, sa and the other logins still get in, and a desk of
# the login whose share is taken is told that no connection is free (the
# program's own connection, in its test program).
as_admin() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
admin_sql() { as_admin psql -X -w -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" -U postgres -d korvex -c "$1" >/dev/null 2>&1; }
psql -X -w -q "${sa[@]}" -c "select korvex_admin.set_login('hog', null), korvex_admin.set_login('boss', null)" >/dev/null 2>&1 \
  || fail "sa cannot make logins"
admin_sql "alter role hog password 'hog-pw'; alter role boss password 'boss-pw'" || fail "the administrator cannot set a password"
share="$(value "${sa[@]}" -c "select rolconnlimit from pg_roles where rolname = 'hog'")"
usable="$(value "${sa[@]}" -c "select current_setting('max_connections')::int - current_setting('superuser_reserved_connections')::int")"
if [ -z "$share" ] || [ "$share" -lt 1 ] || [ "$share" -gt $((usable - 10)) ]; then
  fail "a login may hold ${share:-every} of the server's $usable connections"
else
  if [ -x "$desk_test" ]; then
    out="$(KORVEX_TEST_FULL_LOGIN="127.0.0.1:$port $share hog hog-pw boss boss-pw" QT_QPA_PLATFORM=offscreen "$desk_test" \
             --gtest_filter=PostgresSession.ADeskFindingNoFreeConnectionIsToldSo 2>&1)" \
      || fail "a login took every connection, or its desk was not told: $out"
    grep -q "SKIPPED" <<<"$out" && fail "the login's share of connections was not tried: $out"
  else
    echo "no $desk_test: the login's share of connections is left out"
  fi
fi

# The server keeps a system administrator: sa's role is not taken, nor the
# last administrator's, should sa have lost it.
refused "sa's administrator role taken" psql -X -w -v ON_ERROR_STOP=1 "${sa[@]}" -c "select korvex_admin.set_sysadmin('sa', false)"
value "${sa[@]}" -c "select korvex_admin.set_sysadmin('boss', true)" >/dev/null || fail "sa cannot make an administrator"
admin_sql "revoke korvex_sysadmin from sa" || fail "the administrator cannot take sa's role"
boss=(-h 127.0.0.1 -p "$port" -U boss -d korvex)
refused "the last administrator's role taken" env PGPASSWORD=boss-pw psql -X -w -v ON_ERROR_STOP=1 "${boss[@]}" \
  -c "select korvex_admin.set_sysadmin('boss', false)"
refused "the last administrator dropped" env PGPASSWORD=boss-pw psql -X -w -v ON_ERROR_STOP=1 "${boss[@]}" \
  -c "select korvex_admin.drop_login('boss')"
[ "$(value "${sa[@]}" -c "select pg_has_role('boss', 'korvex_sysadmin', 'MEMBER')")" = t ] || fail "the server has no administrator left"
admin_sql "grant korvex_sysadmin to sa" || fail "sa did not get its role back"

"$root/scripts/pg-server" --stop "$dir"
again="$("$root/scripts/pg-server" "$dir" | tail -1)"
[ "$again" = "$server" ] || fail "a restart moved the server from $server to $again"
[ "$(value "${sa[@]}" -c 'select 1')" = 1 ] || fail "sa's password did not outlive a restart"
desk " after a restart"

# A man in the middle: a listener on this machine's address that declines
# TLS and asks for the password in clear gets nothing from a desk (the
# program's own connection, in its test program), where on the loopback it
# would.
if [ -z "$address" ]; then
  echo "no address but loopback: the man in the middle is left out"
elif [ -x "$desk_test" ]; then
  out="$(QT_QPA_PLATFORM=offscreen "$desk_test" --gtest_filter=PostgresSession.ADeskGivesItsPasswordToNoServerWithoutTls 2>&1)" \
    || fail "a desk gave its password to a server that declined TLS: $out"
  grep -q "SKIPPED" <<<"$out" && fail "the man in the middle was not tried: $out"
else
  echo "no $desk_test: the man in the middle is left out"
fi

[ $failed -eq 0 ] && echo "scripts/pg-server lets in only the program's logins"
exit $failed
