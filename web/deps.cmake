# The libraries of the browser build, under the names the native build gets from
# find_package / pkg_check_modules, so the module definitions read the same in both builds.
# Bullet, SQLite, FreeType, HarfBuzz and FriBiDi come from web/build-deps.sh's prefix; OpenAL,
# WebGL2, fetch and the html5 API are Emscripten's own; the line breaker is the npm package
# linebreak, bundled into the page (web/line_breaker.js); the header-only libraries are linked
# into the prefix from the machine's Debian packages.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "QP_WEB needs Emscripten's toolchain: emcmake cmake -DQP_WEB=ON ...")
endif()

set(QP_WEB_PREFIX "${PROJECT_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "prefix of web/build-deps.sh")
if(NOT EXISTS "${QP_WEB_PREFIX}/lib/libsqlite3.a")
  message(FATAL_ERROR "no browser libraries in ${QP_WEB_PREFIX}: run web/build-deps.sh first")
endif()

# Debian's Emscripten finds its JavaScript tools (acorn) only through NODE_PATH; the link step
# is where it runs them.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "env NODE_PATH=/usr/share/nodejs")

# Tests, benchmarks and fuzzers run natively only.
set(QP_BUILD_TESTS OFF)
set(QP_BUILD_BENCH OFF)
set(QP_FUZZ OFF)

# The page is built for speed; web/CMakeLists.txt builds the code outside the frame's hot
# loop for size.
set(CMAKE_C_FLAGS_RELEASE "-O3 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O3 -DNDEBUG")

# GLM's operators are always inlined. Emscripten builds the code at -Os without inlining any
# function not marked inline, and the linker keeps one copy of each of GLM's template functions,
# often the -Os one: the -O3 frame loop then called a matrix product that called a vector
# product per column (a quarter of a headless frame under node went there).
add_compile_definitions(GLM_FORCE_INLINE)

# web/include fills what Emscripten's C++ library (libc++ 13) lacks of C++20: <coroutine>
# and the floating-point <charconv>.
include_directories(SYSTEM "${PROJECT_SOURCE_DIR}/web/include")
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/web/include/libcxx13_compat.h>")

# Catchable exceptions cost the page about 90 KB of its download. Nothing the page reads from
# outside (remote values, the store, HTTP answers) is parsed with exceptions; only the readers
# of the packaged content files catch the JSON library's, and that content is the one the
# native tests read. So the page is built without them: a throw would stop it with its error
# screen. QP_WEB_EXCEPTIONS=ON turns them back on.
option(QP_WEB_EXCEPTIONS "Catchable C++ exceptions in the browser build" OFF)
if(QP_WEB_EXCEPTIONS)
  add_compile_options(-fexceptions)
  add_link_options(-fexceptions)
else()
  # Without catching, the JSON library's throws stop the page anyway: it stops at once, without
  # building the exception's message first (that code and its texts cost 2 KB of download).
  add_compile_definitions(JSON_NOEXCEPTION)
endif()
option(QP_WEB_LTO "Link-time optimisation of the browser build" OFF)
if(QP_WEB_LTO)
  add_compile_options(-flto)
  add_link_options(-flto)
endif()

# qp_web_library(TARGET [INCLUDES dir...] [LIBS file...] [LINK option...])
function(qp_web_library target)
  cmake_parse_arguments(L "" "" "INCLUDES;LIBS;LINK" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(l ${L_LIBS})
    if(NOT EXISTS "${QP_WEB_PREFIX}/lib/${l}")
      message(FATAL_ERROR "missing ${QP_WEB_PREFIX}/lib/${l}: run web/build-deps.sh")
    endif()
    list(APPEND libs "${QP_WEB_PREFIX}/lib/${l}")
  endforeach()
  set(incs)
  foreach(i ${L_INCLUDES})
    list(APPEND incs "${QP_WEB_PREFIX}/include${i}")
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${incs}"
                                             INTERFACE_LINK_LIBRARIES "${libs}" INTERFACE_LINK_OPTIONS "${L_LINK}")
endfunction()

qp_web_library(Threads::Threads)
qp_web_library(glm::glm INCLUDES /)
qp_web_library(nlohmann_json::nlohmann_json INCLUDES /)
qp_web_library(SQLite::SQLite3 INCLUDES / LIBS libsqlite3.a)
qp_web_library(PkgConfig::BULLET INCLUDES /bullet
               LIBS libBulletDynamics.a libBulletCollision.a libLinearMath.a)
qp_web_library(Freetype::Freetype INCLUDES /freetype2 LIBS libfreetype.a)
qp_web_library(PkgConfig::HARFBUZZ INCLUDES /harfbuzz LIBS libharfbuzz.a)
qp_web_library(PkgConfig::FRIBIDI INCLUDES /fribidi LIBS libfribidi.a)
# The page breaks lines with web/line_breaker.js (engine/ui/web_line_breaks.cpp), so the
# native build's libunibreak has an empty stand-in here.
qp_web_library(PkgConfig::UNIBREAK)
# The browser's own pieces: WebGL2 for the renderer, Web Audio behind OpenAL, fetch for HTTP.
# Emscripten has no OpenAL extension header; web/include/AL carries the loopback names.
qp_web_library(PkgConfig::EPOXY LINK "-sUSE_WEBGL2=1" "-sMAX_WEBGL_VERSION=2" "-sMIN_WEBGL_VERSION=2")
qp_web_library(OpenAL::OpenAL LINK "-lopenal")
qp_web_library(CURL::libcurl LINK "-sFETCH=1")
qp_web_library(SDL2::SDL2)
