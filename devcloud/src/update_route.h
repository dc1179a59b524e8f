#pragma once
#include <httplib.h>
#include <string>

namespace devcloud {

// The update server's two routes, serving what scripts/make-release wrote to `releases_dir`:
//   GET /api/update/velmora/<target>/<arch>/<current_version>
//       204 when <releases_dir>/<target>-<arch>.json offers nothing newer, else 200 with
//       {"version","notes","pub_date","url","signature"};
//   GET /api/update/files/<file>  the package itself.
void add_update_routes(httplib::Server& server, const std::string& releases_dir);

}  // namespace devcloud
