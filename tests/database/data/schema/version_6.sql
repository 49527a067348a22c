CREATE TABLE orders (
    id TEXT PRIMARY KEY,
    order_id TEXT NOT NULL,
    invoice_id TEXT NOT NULL,
    malvo_id TEXT,
    customer_name TEXT,
    customer_phone TEXT,
    phone_indexed TEXT,
    branch_name TEXT,
    pos_name TEXT,
    amount REAL NOT NULL,
    currency TEXT NOT NULL DEFAULT 'ILS',
    method TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'preparing',
    is_completed INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    completed_at TEXT,
    order_ready_sms_sent_at TEXT,
    customer_notification_mode TEXT NOT NULL DEFAULT 'final_only',
    progress_ready_item_numbers TEXT,
    progress_sms_sent_at TEXT,
    is_restored INTEGER NOT NULL DEFAULT 0,
    raw_json TEXT
);
CREATE INDEX idx_orders_created ON orders(created_at);
CREATE INDEX idx_orders_invoice_id ON orders(invoice_id);
CREATE INDEX idx_orders_order_id ON orders(order_id);
CREATE INDEX idx_orders_status ON orders(status);
CREATE TABLE items (
    id TEXT PRIMARY KEY,
    order_id TEXT NOT NULL,
    item_number INTEGER NOT NULL,
    item_code TEXT NOT NULL,
    name TEXT NOT NULL,
    quantity INTEGER NOT NULL,
    price REAL NOT NULL,
    is_ready INTEGER NOT NULL DEFAULT 0,
    ready_at TEXT,
    created_at TEXT NOT NULL,
    metadata TEXT,
    routing_name TEXT,
    FOREIGN KEY (order_id) REFERENCES orders(id) ON DELETE CASCADE
);
CREATE INDEX idx_items_order ON items(order_id);
CREATE INDEX idx_items_unique ON items(order_id, item_number);
CREATE TABLE settings (
    key TEXT PRIMARY KEY,
    value TEXT,
    value_type TEXT NOT NULL DEFAULT 'string',
    updated_at TEXT NOT NULL
);
CREATE INDEX idx_settings_key ON settings(key);
