// velmora-zip: libzip behind one entry point, loaded on the first package export or import.
#include "modules/zip/zip_api.h"

// C linkage keeps the symbol name unmangled, and default visibility exports it even if the build
// hides symbols.
extern "C" __attribute__((visibility("default"))) const VelmoraZipApi* velmora_zip_api() {
    // Entries must follow the field order of VelmoraZipApi: neighbours of one type, such as
    // zip_error_fini and zip_error_init, would swap without a compile error. The table is built
    // once and shared by later calls.
    static const VelmoraZipApi api{
        &zip_close,
        &zip_discard,
        &zip_error_fini,
        &zip_error_init,
        &zip_error_init_with_code,
        &zip_error_set,
        &zip_error_strerror,
        &zip_error_to_data,
        &zip_fclose,
        &zip_file_add,
        &zip_file_get_external_attributes,
        &zip_file_set_dostime,
        &zip_file_set_external_attributes,
        &zip_file_strerror,
        &zip_fopen_index,
        &zip_fread,
        &zip_get_num_entries,
        &zip_name_locate,
        &zip_open,
        &zip_open_from_source,
        &zip_set_file_compression,
        &zip_source_free,
        &zip_source_function,
        &zip_source_function_create,
        &zip_stat_index,
        &zip_stat_init,
        &zip_strerror,
    };
    return &api;
}
