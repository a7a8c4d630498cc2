// The sample database of the main job loads on the test MariaDB and holds what its consumers
// expect: row counts, edge values and the same data on every load.
#include "support/SampleScript.h"
#include "support/TestServers.h"

using namespace tabuvert::test;

TEST(SampleDatabase, LoadsWithItsEdgeValues) {
  TV_REQUIRE_MYSQL(server);
  const std::string script = SampleScript();
  ASSERT_FALSE(script.empty());
  TestDatabase db(server, "smoke_sample");
  auto &conn = db.Connection();
  conn.Exec(script);

  struct Case {
    const char *query;
    const char *expected;
  };
  const Case cases[] = {
      {"SELECT COUNT(*) FROM customers", "2000"},
      {"SELECT COUNT(*) FROM products", "500"},
      {"SELECT COUNT(*) FROM orders", "30000"},
      {"SELECT COUNT(*) FROM order_items", "120000"},
      {"SELECT COUNT(*) FROM order_summary", "30000"},
      {"SELECT MIN(adjustment) FROM order_items", "-9223372036854775808"},
      {"SELECT MAX(adjustment) FROM order_items", "9223372036854775807"},
      {"SELECT MAX(barcode) FROM products", "18446744073709446886"},
      {"SELECT COUNT(*) FROM customers WHERE name LIKE '%\xF0\x9F\xA6\x8A%'", "250"},
      {"SELECT birth_date FROM customers WHERE id = 7", "0000-00-00"},
      {"SELECT ship_time FROM orders WHERE id = 2", "100:00:00"},
      {"SELECT HEX(LEFT(thumbnail, 4)) FROM products WHERE id = 1", "00FF0D0A"},
      {"SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
       "AND TABLE_NAME = 'order_items' AND INDEX_NAME = 'PRIMARY'",
       "2"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(conn.Value(c.query), c.expected) << c.query;

  // Deterministic: a second load gives the same checksums.
  const std::string checksum = "CHECKSUM TABLE customers, products, orders, order_items";
  auto first = conn.Rows(checksum);
  conn.Exec(script);
  EXPECT_EQ(conn.Rows(checksum), first);
}
