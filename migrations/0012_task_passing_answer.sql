-- What a task's job meets while its reads get answers that are not the service's own (a proxy's
-- page, a gateway's error, no answer at all), and since when, so that a waiting job says why.
ALTER TABLE gen_task ADD COLUMN passing_answer TEXT;
ALTER TABLE gen_task ADD COLUMN passing_since INTEGER;
