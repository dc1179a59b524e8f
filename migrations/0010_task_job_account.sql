-- The account a task's job was posted under: the service answers "not found" to any other
-- account, so a job is judged gone only while its own account asks.
ALTER TABLE gen_task ADD COLUMN job_account_id TEXT;
ALTER TABLE gen_task ADD COLUMN job_account_email TEXT;
