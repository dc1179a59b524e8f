// The libzip functions the package reader and writer call, forwarded to the velmora-zip
// module, which is loaded at the first call: the reader and writer are written against
// libzip as usual while the program starts without it. A function they start using is
// added here and to the module's table.
//
// Hidden, so no executable ever exports them: a copy of libzip linked directly (the tests
// build their sample packages with it) and the module's own table keep binding to libzip.
#define ZIP_EXTERN __attribute__((visibility("hidden")))
#include "core/program_files.h"
#include "modules/zip/zip_api.h"

namespace {
// Every call comes from a package command, where "E_IO" is the failure.
const VelmoraZipApi& lib() {
    return velmora::program_files::module_table<VelmoraZipApi>("velmora-zip.so", "velmora_zip_api", "E_IO");
}
}  // namespace

extern "C" {
int zip_close(zip_t* a) { return lib().close(a); }
void zip_discard(zip_t* a) { lib().discard(a); }
void zip_error_fini(zip_error_t* a) { lib().error_fini(a); }
void zip_error_init(zip_error_t* a) { lib().error_init(a); }
void zip_error_init_with_code(zip_error_t* a, int b) { lib().error_init_with_code(a, b); }
void zip_error_set(zip_error_t* a, int b, int c) { lib().error_set(a, b, c); }
const char* zip_error_strerror(zip_error_t* a) { return lib().error_strerror(a); }
zip_int64_t zip_error_to_data(const zip_error_t* a, void* b, zip_uint64_t c) { return lib().error_to_data(a, b, c); }
int zip_fclose(zip_file_t* a) { return lib().fclose(a); }
zip_int64_t zip_file_add(zip_t* a, const char* b, zip_source_t* c, zip_flags_t d) { return lib().file_add(a, b, c, d); }
int zip_file_get_external_attributes(zip_t* a, zip_uint64_t b, zip_flags_t c, zip_uint8_t* d, zip_uint32_t* e) {
    return lib().file_get_external_attributes(a, b, c, d, e);
}
int zip_file_set_dostime(zip_t* a, zip_uint64_t b, zip_uint16_t c, zip_uint16_t d, zip_flags_t e) {
    return lib().file_set_dostime(a, b, c, d, e);
}
int zip_file_set_external_attributes(zip_t* a, zip_uint64_t b, zip_flags_t c, zip_uint8_t d, zip_uint32_t e) {
    return lib().file_set_external_attributes(a, b, c, d, e);
}
const char* zip_file_strerror(zip_file_t* a) { return lib().file_strerror(a); }
zip_file_t* zip_fopen_index(zip_t* a, zip_uint64_t b, zip_flags_t c) { return lib().fopen_index(a, b, c); }
zip_int64_t zip_fread(zip_file_t* a, void* b, zip_uint64_t c) { return lib().fread(a, b, c); }
zip_int64_t zip_get_num_entries(zip_t* a, zip_flags_t b) { return lib().get_num_entries(a, b); }
zip_int64_t zip_name_locate(zip_t* a, const char* b, zip_flags_t c) { return lib().name_locate(a, b, c); }
zip_t* zip_open(const char* a, int b, int* c) { return lib().open(a, b, c); }
zip_t* zip_open_from_source(zip_source_t* a, int b, zip_error_t* c) { return lib().open_from_source(a, b, c); }
int zip_set_file_compression(zip_t* a, zip_uint64_t b, zip_int32_t c, zip_uint32_t d) {
    return lib().set_file_compression(a, b, c, d);
}
void zip_source_free(zip_source_t* a) { lib().source_free(a); }
zip_source_t* zip_source_function(zip_t* a, zip_source_callback b, void* c) { return lib().source_function(a, b, c); }
zip_source_t* zip_source_function_create(zip_source_callback a, void* b, zip_error_t* c) {
    return lib().source_function_create(a, b, c);
}
int zip_stat_index(zip_t* a, zip_uint64_t b, zip_flags_t c, zip_stat_t* d) { return lib().stat_index(a, b, c, d); }
void zip_stat_init(zip_stat_t* a) { lib().stat_init(a); }
const char* zip_strerror(zip_t* a) { return lib().strerror(a); }
}
