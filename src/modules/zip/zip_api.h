#pragma once
#include <zip.h>

// The libzip functions the package reader and writer use, handed out by the velmora-zip
// module so that libzip and its compression libraries are mapped on the first package
// instead of at start.
struct VelmoraZipApi {
    decltype(&zip_close) close;
    decltype(&zip_discard) discard;
    decltype(&zip_error_fini) error_fini;
    decltype(&zip_error_init) error_init;
    decltype(&zip_error_init_with_code) error_init_with_code;
    decltype(&zip_error_set) error_set;
    decltype(&zip_error_strerror) error_strerror;
    decltype(&zip_error_to_data) error_to_data;
    decltype(&zip_fclose) fclose;
    decltype(&zip_file_add) file_add;
    decltype(&zip_file_get_external_attributes) file_get_external_attributes;
    decltype(&zip_file_set_dostime) file_set_dostime;
    decltype(&zip_file_set_external_attributes) file_set_external_attributes;
    decltype(&zip_file_strerror) file_strerror;
    decltype(&zip_fopen_index) fopen_index;
    decltype(&zip_fread) fread;
    decltype(&zip_get_num_entries) get_num_entries;
    decltype(&zip_name_locate) name_locate;
    decltype(&zip_open) open;
    decltype(&zip_open_from_source) open_from_source;
    decltype(&zip_set_file_compression) set_file_compression;
    decltype(&zip_source_free) source_free;
    decltype(&zip_source_function) source_function;
    decltype(&zip_source_function_create) source_function_create;
    decltype(&zip_stat_index) stat_index;
    decltype(&zip_stat_init) stat_init;
    decltype(&zip_strerror) strerror;
};

// The module's one entry point.
extern "C" const VelmoraZipApi* velmora_zip_api();
