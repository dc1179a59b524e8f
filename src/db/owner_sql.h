#pragma once
#include <string>

// SQL expressions for the project a row belongs to where the row has no project column.
namespace velmora::owner_sql {

// The project the request of gen_task `g` names, when the request is JSON that names one.
inline const std::string kTaskProject =
    "CASE WHEN json_valid(g.request) THEN json_extract(g.request,'$.project_id') END";

// The project of take `t`: its shot's, else (an asset image) its task's.
inline const std::string kTakeProject =
    "COALESCE((SELECT e.project_id FROM shot s JOIN episode e ON e.id=s.episode_id WHERE s.id=t.shot_id), (SELECT " +
    kTaskProject + " FROM gen_task g WHERE g.id=t.task_id))";

}  // namespace velmora::owner_sql
