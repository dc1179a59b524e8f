-- The task list pages newest first; without this index every page sorts the whole table.
CREATE INDEX idx_task_created ON gen_task(created_at);
