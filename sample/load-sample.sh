#!/usr/bin/env bash
# Loads the sample shop database into the test MariaDB (settings from TV_MYSQL_*, as printed by
# scripts/test-servers.sh start), replacing it when it exists.
#
#   sample/load-sample.sh [DATABASE]      default database name: tabuvert_sample
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
DATABASE="${1:-tabuvert_sample}"

for var in TV_MYSQL_HOST TV_MYSQL_PORT TV_MYSQL_USER TV_MYSQL_PASSWORD; do
  if [ -z "${!var:-}" ]; then
    echo "load-sample: $var is not set; run: eval \"\$(scripts/test-servers.sh start)\"" >&2
    exit 1
  fi
done
case "$DATABASE" in
  *[!A-Za-z0-9_]* | "") echo "load-sample: database name must be letters, digits and _" >&2; exit 1 ;;
esac

# The password goes through a private option file, never the command line.
options="$(mktemp)"
trap 'rm -f "$options"' EXIT
chmod 600 "$options"
{
  echo "[client]"
  echo "host=$TV_MYSQL_HOST"
  echo "port=$TV_MYSQL_PORT"
  echo "user=$TV_MYSQL_USER"
  printf 'password="%s"\n' "$(printf '%s' "$TV_MYSQL_PASSWORD" | sed 's/\\/\\\\/g; s/"/\\"/g')"
  echo "protocol=tcp"
  echo "default-character-set=utf8mb4"
} >"$options"

client() { mariadb --defaults-file="$options" "$@"; }

start=$(date +%s)
client -e "DROP DATABASE IF EXISTS \`$DATABASE\`;
           CREATE DATABASE \`$DATABASE\` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;"
client --database="$DATABASE" <"$HERE/sample.sql" >/dev/null
echo "load-sample: database $DATABASE loaded in $(($(date +%s) - start)) s:" >&2
client --database="$DATABASE" --table -e "
  SELECT 'customers' AS table_name, COUNT(*) AS row_count FROM customers
  UNION ALL SELECT 'products', COUNT(*) FROM products
  UNION ALL SELECT 'orders', COUNT(*) FROM orders
  UNION ALL SELECT 'order_items', COUNT(*) FROM order_items" >&2
