-- The service a task's job was posted to: a job stands only there, so another service's answer
-- never ends it. A take keeps the job it came from, so that a task that posted its job anew counts
-- only the takes of the job it follows.
ALTER TABLE gen_task ADD COLUMN job_service TEXT;
ALTER TABLE take ADD COLUMN provider_task_id TEXT;
-- Takes stored before: of the job their task keeps, the best that is known of them.
UPDATE take SET provider_task_id = (SELECT provider_task_id FROM gen_task WHERE gen_task.id = take.task_id);
