# Writes a C++ source that adds the files under BASE to a StaticFiles table
# (service/service_handlers.h), each under PREFIX + its path below BASE.
# Run as: cmake -DOUT=... -DBASE=... -DPREFIX=... -DFUNCTION=... -P embed_files.cmake
file(GLOB_RECURSE files RELATIVE "${BASE}" "${BASE}/*")
list(SORT files)
set(body "")
set(index 0)
foreach(rel IN LISTS files)
  file(READ "${BASE}/${rel}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  set(type "application/octet-stream")
  if(rel MATCHES "\\.(html|jsp)$")
    set(type "text/html; charset=utf-8")
  elseif(rel MATCHES "\\.js$")
    set(type "text/javascript; charset=utf-8")
  elseif(rel MATCHES "\\.css$")
    set(type "text/css; charset=utf-8")
  elseif(rel MATCHES "\\.png$")
    set(type "image/png")
  endif()
  string(APPEND body "  {\n    static const char k[] = {${bytes} 0};\n"
         "    (*files)[\"${PREFIX}/${rel}\"] = StaticFile{\"${type}\", std::string(k, ${size})};\n  }\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUT}.tmp"
  "// Generated from ${BASE} by embed_files.cmake; do not edit.\n"
  "#include \"service/service_handlers.h\"\n\n"
  "namespace corvane {\n\nvoid ${FUNCTION}(StaticFiles* files) {\n${body}}\n\n}  // namespace corvane\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
