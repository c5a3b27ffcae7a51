# Writes a C++ source defining `std::string_view FUNCTION()` that returns
# the bytes of the file INPUT (a page script), for scripts embedded at
# build time.
# Run as: cmake -DINPUT=... -DOUT=... -DFUNCTION=... -P embed_script.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE "${OUT}.tmp"
  "// Generated from ${INPUT} by embed_script.cmake; do not edit.\n"
  "#include <string_view>\n\n"
  "namespace corvane {\n\nstd::string_view ${FUNCTION}() {\n"
  "  static const char k[] = {${bytes} 0};\n"
  "  return std::string_view(k, ${size});\n}\n\n}  // namespace corvane\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
