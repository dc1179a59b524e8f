/*
 * Maps each asset command's name to a small adapter that turns a call's named arguments into typed
 * C++ values and passes them to the function doing the work. An adapter reads its arguments by
 * their camelCase key, adds the application state and, for two of the image generators, the task
 * queue, and returns that function's JSON unchanged. The adapters hold no state and make no
 * decisions of their own, so the argument keys and types here are the contract with whoever sends
 * the commands. The finished table leaves through one accessor as a view, without being copied.
 */
#include "commands/asset/asset_commands.h"
#include "commands/command_tables.h"

namespace velmora {

namespace {
// The lambdas capture nothing, which lets the whole table be a compile-time constant; an adapter
// can reach state only through its Call.
constexpr CommandSpec kCommands[] = {
    {"asset_add_ref_from_take",
     [](const Call& c) -> OJson {
         // Each argument is read in a statement of its own, which fixes the order of reading;
         // inside the call's argument list C++ would leave that order open.
         auto asset_id = c.arg<std::string>("assetId");
         auto take_id = c.arg<std::string>("takeId");
         auto view = c.opt<std::string>("view");
         return asset_add_ref_from_take(c.app(), asset_id, take_id, view);
     }},
    {"upload_image_cloud",
     [](const Call& c) -> OJson {
         auto file_path = c.arg<std::string>("filePath");
         return upload_image_cloud(c.app(), file_path);
     }},
    {"gen_library_list",
     [](const Call& c) -> OJson {
         auto project_id = c.arg<std::string>("projectId");
         return gen_library_list(c.app(), project_id);
     }},
    {"gen_task_result",
     [](const Call& c) -> OJson {
         auto task_id = c.arg<std::string>("taskId");
         return gen_task_result(c.app(), task_id);
     }},
    {"asset_gen_images",
     [](const Call& c) -> OJson {
         auto asset_id = c.arg<std::string>("assetId");
         auto prompt = c.arg<std::string>("prompt");
         // An optional list keeps "no refUrls given" apart from an empty list, and that difference
         // reaches the function.
         auto ref_urls = c.opt<std::vector<std::string>>("refUrls");
         auto n = c.opt<int64_t>("n");
         auto quality = c.opt<std::string>("quality");
         // The queue goes along as a borrowed raw pointer; its ownership stays with the states
         // object.
         return asset_gen_images(c.app(), c.states().queue.get(), asset_id, prompt, ref_urls, n, quality);
     }},
    {"asset_gen_candidates",
     [](const Call& c) -> OJson {
         auto asset_id = c.arg<std::string>("assetId");
         return asset_gen_candidates(c.app(), asset_id);
     }},
    {"asset_gen_ref_images",
     [](const Call& c) -> OJson {
         auto asset_id = c.arg<std::string>("assetId");
         // Optional here, whereas asset_gen_images requires its prompt.
         auto prompt = c.opt<std::string>("prompt");
         auto n = c.opt<int64_t>("n");
         return asset_gen_ref_images(c.app(), c.states().queue.get(), asset_id, prompt, n);
     }},
    {"read_local_image",
     [](const Call& c) -> OJson {
         auto path = c.arg<std::string>("path");
         // The only command of this table that runs without the application state.
         return read_local_image(path);
     }},
    {"fetch_image_data",
     [](const Call& c) -> OJson {
         auto url = c.arg<std::string>("url");
         return fetch_image_data(c.app(), url);
     }},
    {"asset_set_primary_ref",
     [](const Call& c) -> OJson {
         auto asset_id = c.arg<std::string>("assetId");
         auto path = c.arg<std::string>("path");
         return asset_set_primary_ref(c.app(), asset_id, path);
     }},
    {"asset_remove_ref_image",
     [](const Call& c) -> OJson {
         auto asset_id = c.arg<std::string>("assetId");
         auto path = c.arg<std::string>("path");
         return asset_remove_ref_image(c.app(), asset_id, path);
     }},
    {"asset_add_ref_image_data",
     [](const Call& c) -> OJson {
         auto asset_id = c.arg<std::string>("assetId");
         // The image arrives as text inside the call, so its filename is a separate, optional
         // argument; asset_upload_ref_image takes a file path instead.
         auto data_base64 = c.arg<std::string>("dataBase64");
         auto filename = c.opt<std::string>("filename");
         auto view = c.opt<std::string>("view");
         return asset_add_ref_image_data(c.app(), asset_id, data_base64, filename, view);
     }},
    {"asset_upload_ref_image",
     [](const Call& c) -> OJson {
         auto asset_id = c.arg<std::string>("assetId");
         auto file_path = c.arg<std::string>("filePath");
         auto view = c.opt<std::string>("view");
         return asset_upload_ref_image(c.app(), asset_id, file_path, view);
     }},
    {"asset_delete",
     [](const Call& c) -> OJson {
         // From here on the asset's own key is "id", not the "assetId" of the image commands
         // above.
         auto id = c.arg<std::string>("id");
         return asset_delete(c.app(), id);
     }},
    {"asset_delete_check",
     [](const Call& c) -> OJson {
         auto id = c.arg<std::string>("id");
         return asset_delete_check(c.app(), id);
     }},
    {"asset_update",
     [](const Call& c) -> OJson {
         auto id = c.arg<std::string>("id");
         auto patch = c.arg<AssetUpdate>("patch");
         // Has the same type as the patch, so both are decoded by the same rules; left out, it is
         // passed on as unset.
         auto based_on = c.opt<AssetUpdate>("basedOn");
         return asset_update(c.app(), id, patch, based_on);
     }},
    {"asset_get",
     [](const Call& c) -> OJson {
         auto id = c.arg<std::string>("id");
         return asset_get(c.app(), id);
     }},
    quick({"asset_list",
           [](const Call& c) -> OJson {
               auto project_id = c.arg<std::string>("projectId");
               auto kind = c.opt<std::string>("kind");
               return asset_list(c.app(), project_id, kind);
           }}),
    {"asset_create",
     [](const Call& c) -> OJson {
         // The new asset's fields come nested under the one key "input", not as separate
         // arguments.
         auto input = c.arg<AssetCreate>("input");
         return asset_create(c.app(), input);
     }},
};
}  // namespace

// The array has static storage, so the view stays valid for the program's life, and its length
// follows the array when an entry is added.
std::span<const CommandSpec> command_tables::asset() { return kCommands; }

}  // namespace velmora
