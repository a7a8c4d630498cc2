-- Sample shop database: customers, products, orders and order lines, covering the common column
-- types, keys, indexes and defaults. Every value derives from a row number of the SEQUENCE
-- engine, so each load gives the same data. Runs in the current database.

SET NAMES utf8mb4;
SET time_zone = '+00:00';
SET SESSION sql_mode = 'STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION';

DROP VIEW IF EXISTS order_summary;
DROP VIEW IF EXISTS orders_2022, orders_2023, orders_2024;
DROP TABLE IF EXISTS order_items;
DROP TABLE IF EXISTS orders;
DROP TABLE IF EXISTS products;
DROP TABLE IF EXISTS customers;

CREATE TABLE customers (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  code CHAR(8) NOT NULL,
  name VARCHAR(100) NOT NULL,
  email VARCHAR(255) NULL,
  country CHAR(2) NOT NULL DEFAULT 'DE',
  birth_date DATE NULL,
  credit_limit DECIMAL(12, 2) NOT NULL DEFAULT 1000.00,
  rating FLOAT NULL,
  is_active TINYINT(1) NOT NULL DEFAULT 1,
  flags BIT(8) NOT NULL DEFAULT b'00000000',
  tier ENUM('bronze', 'silver', 'gold', 'platinum') NOT NULL DEFAULT 'bronze',
  contact_by SET('email', 'phone', 'post', 'sms') NULL,
  profile JSON NULL,
  notes TEXT NULL,
  created_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at DATETIME(6) NULL DEFAULT NULL ON UPDATE CURRENT_TIMESTAMP(6),
  PRIMARY KEY (id),
  UNIQUE KEY uq_customers_code (code),
  KEY ix_customers_country_name (country, name),
  KEY ix_customers_email (email)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_unicode_ci;

CREATE TABLE products (
  id SMALLINT UNSIGNED NOT NULL AUTO_INCREMENT,
  sku VARCHAR(32) NOT NULL,
  title VARCHAR(200) NOT NULL,
  description MEDIUMTEXT NULL,
  `group` VARCHAR(40) NOT NULL DEFAULT 'general',
  price DECIMAL(10, 2) NOT NULL,
  weight_kg DOUBLE NULL,
  stock MEDIUMINT NOT NULL DEFAULT 0,
  barcode BIGINT UNSIGNED NOT NULL,
  released YEAR NULL,
  daily_cutoff TIME NULL DEFAULT '17:00:00',
  category ENUM('books', 'games', 'garden', 'kitchen', 'toys') NOT NULL,
  tags SET('new', 'sale', 'eco', 'bulky', 'fragile') NOT NULL DEFAULT '',
  attributes JSON NULL,
  thumbnail BLOB NULL,
  PRIMARY KEY (id),
  UNIQUE KEY uq_products_sku (sku),
  UNIQUE KEY uq_products_barcode (barcode),
  KEY ix_products_category_price (category, price)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_unicode_ci;

CREATE TABLE orders (
  id BIGINT NOT NULL AUTO_INCREMENT,
  order_no VARCHAR(20) NOT NULL,
  customer_id INT UNSIGNED NOT NULL,
  ordered_at DATETIME(6) NOT NULL,
  ship_date DATE NULL,
  ship_time TIME NULL,
  status ENUM('new', 'paid', 'shipped', 'cancelled') NOT NULL DEFAULT 'new',
  total DECIMAL(14, 2) NOT NULL DEFAULT 0.00,
  currency CHAR(3) NOT NULL DEFAULT 'EUR',
  discount FLOAT NOT NULL DEFAULT 0,
  note VARCHAR(500) NULL,
  created_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (id),
  UNIQUE KEY uq_orders_order_no (order_no),
  KEY ix_orders_customer (customer_id),
  KEY ix_orders_ordered_at (ordered_at),
  CONSTRAINT fk_orders_customer FOREIGN KEY (customer_id) REFERENCES customers (id)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_unicode_ci;

CREATE TABLE order_items (
  order_id BIGINT NOT NULL,
  line_no SMALLINT NOT NULL,
  product_id SMALLINT UNSIGNED NOT NULL,
  quantity INT NOT NULL DEFAULT 1,
  unit_price DECIMAL(10, 2) NOT NULL,
  line_total DECIMAL(14, 2) NOT NULL,
  tax_rate DOUBLE NOT NULL DEFAULT 0.19,
  adjustment BIGINT NULL,
  priority TINYINT NOT NULL DEFAULT 0,
  gift_message VARCHAR(255) NULL,
  PRIMARY KEY (order_id, line_no),
  KEY ix_order_items_product (product_id),
  CONSTRAINT fk_order_items_order FOREIGN KEY (order_id) REFERENCES orders (id),
  CONSTRAINT fk_order_items_product FOREIGN KEY (product_id) REFERENCES products (id)
) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_unicode_ci;

-- 2,000 customers. Names mix ASCII, Latin accents, CJK and characters outside the Basic
-- Multilingual Plane; a few rows carry edge values (NULLs, a zero date, empty texts).
INSERT INTO customers (id, code, name, email, country, birth_date, credit_limit, rating, is_active, flags, tier,
                       contact_by, profile, notes, created_at, updated_at)
SELECT seq,
       CONCAT('C', LPAD(seq, 7, '0')),
       CONCAT(ELT(1 + seq % 8, 'Anna', 'Zoë', 'Łukasz', '李雷', 'José', 'Émilie', 'Ørjan', '🦊 Fox'), ' ',
              ELT(1 + (seq DIV 8) % 7, 'Müller', 'O''Brien', 'Smith', '山田', 'Ndiaye', 'Nowak', '𝒮cript 😀')),
       IF(seq % 10 = 0, NULL, CONCAT('customer', seq, '@example.com')),
       ELT(1 + seq % 6, 'DE', 'FR', 'PL', 'CN', 'US', 'NO'),
       CASE WHEN seq % 10 = 3 THEN NULL
            WHEN seq = 7 THEN '0000-00-00'
            ELSE DATE '1950-01-01' + INTERVAL (seq * 97) % 20000 DAY END,
       (seq * 137) % 1000000 / 4,
       IF(seq % 9 = 0, NULL, (seq % 50) / 10 + 0.05),
       seq % 4 <> 0,
       seq % 256,
       ELT(1 + seq % 4, 'bronze', 'silver', 'gold', 'platinum'),
       CASE seq % 5 WHEN 0 THEN NULL WHEN 1 THEN '' WHEN 2 THEN 'email' WHEN 3 THEN 'email,sms' ELSE 'phone,post' END,
       IF(seq % 7 = 0, NULL,
          JSON_OBJECT('newsletter', seq % 2 = 0, 'score', seq % 100, 'langs', JSON_ARRAY('de', 'en'),
                      'nick', ELT(1 + seq % 3, 'ace', 'näher', '✓ ok'))),
       CASE seq % 6 WHEN 0 THEN NULL WHEN 1 THEN ''
            ELSE CONCAT('Line one for ', seq, '\nline two with "quotes", a tab\tand a semicolon;') END,
       TIMESTAMP '2021-01-01 00:00:00' + INTERVAL seq * 3571 SECOND,
       IF(seq % 3 = 0, NULL, TIMESTAMP '2023-06-01 12:00:00' + INTERVAL seq * 1000003 MICROSECOND)
FROM seq_1_to_2000;

-- 500 products; barcodes lie above the signed 64-bit range, thumbnails are binary (with zero bytes).
INSERT INTO products (id, sku, title, description, `group`, price, weight_kg, stock, barcode, released, daily_cutoff,
                      category, tags, attributes, thumbnail)
SELECT seq,
       CONCAT('SKU-', LPAD(seq, 5, '0')),
       CONCAT(ELT(1 + seq % 5, 'Book', 'Board game', 'Rake', 'Pan', 'Kite'), ' #', seq,
              IF(seq % 11 = 0, ' «édition spéciale» 🎁', '')),
       IF(seq % 4 = 0, NULL, REPEAT(CONCAT('Description of product ', seq, '. '), 1 + seq % 20)),
       ELT(1 + seq % 3, 'general', 'seasonal', 'clearance'),
       ((seq * 7919) % 100000) / 100 + 0.99,
       IF(seq % 13 = 0, NULL, seq / 7),
       CAST((seq * 31) % 16000 AS SIGNED) - 1000,
       18446744073709551615 - seq * 104729,
       IF(seq % 10 = 0, NULL, 1990 + seq % 35),
       IF(seq % 5 = 0, NULL, SEC_TO_TIME((seq * 611) % 86400)),
       ELT(1 + seq % 5, 'books', 'games', 'garden', 'kitchen', 'toys'),
       CASE seq % 4 WHEN 0 THEN '' WHEN 1 THEN 'new' WHEN 2 THEN 'sale,eco' ELSE 'bulky,fragile,new' END,
       IF(seq % 6 = 0, NULL, JSON_OBJECT('colour', ELT(1 + seq % 3, 'red', 'grün', '青'), 'size', seq % 40)),
       IF(seq % 8 = 0, NULL, CONCAT(0x00FF0D0A, UNHEX(SHA2(seq, 256)), 0x00))
FROM seq_1_to_500;

-- 30,000 orders.
INSERT INTO orders (id, order_no, customer_id, ordered_at, ship_date, ship_time, status, total, currency, discount,
                    note, created_at)
SELECT seq,
       CONCAT('ORD-', 2022 + seq % 3, '-', LPAD(seq, 6, '0')),
       1 + (seq * 7) % 2000,
       TIMESTAMP '2022-01-01 00:00:00' + INTERVAL seq * 2609 SECOND + INTERVAL (seq * 7919) % 1000000 MICROSECOND,
       IF(seq % 4 = 0, NULL, DATE '2022-01-02' + INTERVAL (seq * 2609 DIV 86400) DAY),
       CASE WHEN seq % 4 = 0 THEN NULL
            WHEN seq % 1000 = 1 THEN '-12:30:00'
            WHEN seq % 1000 = 2 THEN '100:00:00'
            ELSE SEC_TO_TIME((seq * 37) % 86400) END,
       ELT(1 + seq % 4, 'new', 'paid', 'shipped', 'cancelled'),
       0,
       ELT(1 + seq % 10, 'EUR', 'EUR', 'EUR', 'USD', 'PLN', 'EUR', 'NOK', 'EUR', 'CNY', 'EUR'),
       (seq % 20) / 100,
       CASE seq % 9 WHEN 0 THEN CONCAT('Leave at the door 🚪, order ', seq) WHEN 1 THEN '' ELSE NULL END,
       TIMESTAMP '2022-01-01 00:00:00' + INTERVAL seq * 2609 SECOND
FROM seq_1_to_30000;

-- 120,000 order lines: four per order, composite primary key (order_id, line_no).
INSERT INTO order_items (order_id, line_no, product_id, quantity, unit_price, line_total, tax_rate, adjustment,
                         priority, gift_message)
SELECT o.seq,
       l.seq,
       1 + (o.seq * 13 + l.seq * 101) % 500,
       1 + (o.seq + l.seq) % 12,
       p.price,
       p.price * (1 + (o.seq + l.seq) % 12),
       ELT(1 + (o.seq + l.seq) % 3, 0.19, 0.07, 0.0),
       CASE WHEN (o.seq + l.seq) % 5 = 0 THEN NULL
            WHEN o.seq = 1 AND l.seq = 1 THEN -9223372036854775808
            WHEN o.seq = 1 AND l.seq = 2 THEN 9223372036854775807
            ELSE CAST(o.seq * 1000003 + l.seq AS SIGNED) * IF(l.seq % 2 = 0, -1, 1) END,
       CAST((o.seq * 7 + l.seq) % 256 AS SIGNED) - 128,
       IF((o.seq + l.seq) % 17 = 0, CONCAT('Alles Gute! 🎂 #', o.seq), NULL)
FROM seq_1_to_30000 AS o
CROSS JOIN seq_1_to_4 AS l
JOIN products AS p ON p.id = 1 + (o.seq * 13 + l.seq * 101) % 500;

UPDATE orders AS o
JOIN (SELECT order_id, SUM(line_total) AS total FROM order_items GROUP BY order_id) AS t ON t.order_id = o.id
SET o.total = ROUND(t.total * (1 - o.discount), 2);

CREATE VIEW order_summary AS
SELECT o.id, o.order_no, c.name AS customer, o.ordered_at, o.status, o.total, COUNT(i.line_no) AS line_count
FROM orders AS o
JOIN customers AS c ON c.id = o.customer_id
LEFT JOIN order_items AS i ON i.order_id = o.id
GROUP BY o.id, o.order_no, c.name, o.ordered_at, o.status, o.total;

-- The orders of each year: similar tables for a session that copies many tables into one.
CREATE VIEW orders_2022 AS SELECT * FROM orders WHERE ordered_at >= '2022-01-01' AND ordered_at < '2023-01-01';
CREATE VIEW orders_2023 AS SELECT * FROM orders WHERE ordered_at >= '2023-01-01' AND ordered_at < '2024-01-01';
CREATE VIEW orders_2024 AS SELECT * FROM orders WHERE ordered_at >= '2024-01-01' AND ordered_at < '2025-01-01';

ANALYZE TABLE customers, products, orders, order_items;
