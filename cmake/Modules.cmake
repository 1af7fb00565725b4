# Helpers that turn the module table of the top-level CMakeLists.txt into libraries, and the tests folder into test
# programs.
#
# game_module(NAME [DEPS libs...] [PRIVATE_DEPS libs...] [EXCLUDE regex...])
#   NAME must be a row of GAME_MODULES. Every .cpp/.c under the row's folder (except main.cpp files of programs and
#   the folders of other modules nested in it) becomes the static library NAME, linked PUBLIC to the modules its
#   row may use. A module the row names that is not built yet stands aside for the modules below it. DEPS and
#   PRIVATE_DEPS add outside libraries (a game module may not be named there).
# game_library(NAME [DIR dir] [DEPS libs...] [PRIVATE_DEPS libs...] [EXCLUDE regex...])
#   The same for a library outside the table (tool libraries, test support).
# game_tests(MODULE [DEPS libs...]): tests/<folder of MODULE>/**/*.cpp become test programs labelled MODULE, linked
#   to MODULE and to test_support_<M> of MODULE and of every module below it that has one (tests/support/<M>/).
#   *_gl_test.cpp      -> MODULE_gl_tests      (labels MODULE;gl: need a GL context, headless EGL)
#   *_window_test.cpp  -> MODULE_window_tests  (labels MODULE;window: run under xvfb-run, serially)
#   *_heavy_test.cpp   -> MODULE_heavy_tests   (labels MODULE;heavy: long-running cases in their own program)
#   other *_test.cpp   -> MODULE_tests
#   Other sources of the folder (fixtures its tests share) go into each of these programs.
#   A name outside the table (tools) reads tests/<name>/ and links exactly DEPS.
#   Each program is a unity build (UNITY_TESTS): its test sources compile TEST_UNITY_BATCH at a time as one
#   translation unit, so the headers they share are read and their inline code is emitted once per batch. A test
#   source therefore keeps everything after its includes in a namespace named after the file (Foo_test.cpp:
#   `namespace Foo_test {`, or `namespace shared::Foo_test {` inside a shared test namespace), has no #include
#   after its code begins and #undef's the macros it defines; no two test sources of a program share a name. The
#   `layout` test holds every test source to that (tools/layout/TestNamespace.h) and `layout --wrap ROOT` wraps a
#   new one. The fixtures of the folder compile one by one, and so do the few test sources whose headers cannot
#   share a translation unit with the others' (tests/CMakeLists.txt names them and why). Test sources compile with
#   TEST_COMPILE_OPTIONS (-Og; the modules and the test support they test stay at the build's level).
# With UNITY_MODULES the module libraries of game_module() are unity builds of MODULE_UNITY_BATCH sources, except the
#   sources UNITY_ALONE names. A production source's file-private names (anonymous namespace, static, macros it
#   defines) must not meet another source's of the same module: a helper that several sources need lives once in a
#   header of the module, and a name that stays private carries its file's name.

# Reads GAME_MODULES into GAME_MODULE_NAMES, GAME_MODULE_DIR_<name> and GAME_MODULE_USES_<name>.
macro(game_read_module_table)
  set(GAME_MODULE_NAMES "")
  foreach(row IN LISTS GAME_MODULES)
    string(STRIP "${row}" row)
    string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
    list(POP_FRONT fields row_name row_dir)
    if(NOT row_dir)
      message(FATAL_ERROR "Module table: the row of ${row_name} names no folder")
    endif()
    foreach(used IN LISTS fields)
      if(NOT used IN_LIST GAME_MODULE_NAMES)
        message(FATAL_ERROR "Module table: ${row_name} uses ${used}, which is not a module above it in the table")
      endif()
    endforeach()
    list(APPEND GAME_MODULE_NAMES ${row_name})
    set(GAME_MODULE_DIR_${row_name} ${row_dir})
    set(GAME_MODULE_USES_${row_name} ${fields})
  endforeach()
endmacro()

# The modules NAME links: its row, with every module that is not built yet replaced by the modules it would use.
function(game_module_links name out)
  set(result "")
  set(queue ${GAME_MODULE_USES_${name}})
  while(queue)
    list(POP_FRONT queue m)
    if(TARGET ${m})
      list(APPEND result ${m})
    else()
      list(APPEND queue ${GAME_MODULE_USES_${m}})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Every module below NAME (its row, followed to the bottom), built or not.
function(game_modules_below name out)
  set(result "")
  set(queue ${GAME_MODULE_USES_${name}})
  while(queue)
    list(POP_FRONT queue m)
    if(NOT m IN_LIST result)
      list(APPEND result ${m})
      list(APPEND queue ${GAME_MODULE_USES_${m}})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(game_library name)
  cmake_parse_arguments(GM "" "DIR" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  if(NOT GM_DIR)
    set(GM_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${GM_DIR}/*.cpp ${GM_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  foreach(ex IN LISTS GM_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(NOT srcs)
    # A library without sources yet still is a normal library, so targets can set properties on it.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${empty} "// ${name} has no sources yet\n")
    set(srcs ${empty})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${GM_DEPS} PRIVATE ${GM_PRIVATE_DEPS})
endfunction()

function(game_module name)
  cmake_parse_arguments(GM "" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  if(NOT name IN_LIST GAME_MODULE_NAMES)
    message(FATAL_ERROR "game_module(${name}): add a row for ${name} to GAME_MODULES in the top-level CMakeLists.txt")
  endif()
  foreach(dep IN LISTS GM_DEPS GM_PRIVATE_DEPS)
    if(dep IN_LIST GAME_MODULE_NAMES)
      message(FATAL_ERROR "game_module(${name}): ${dep} is a game module; name it in the row of ${name} in GAME_MODULES")
    endif()
  endforeach()
  set(dir ${CMAKE_SOURCE_DIR}/${GAME_MODULE_DIR_${name}})
  # Folders of other modules inside this one belong to them.
  set(exclude ${GM_EXCLUDE})
  foreach(other IN LISTS GAME_MODULE_NAMES)
    string(FIND "${GAME_MODULE_DIR_${other}}" "${GAME_MODULE_DIR_${name}}/" at)
    if(at EQUAL 0)
      list(APPEND exclude "^${CMAKE_SOURCE_DIR}/${GAME_MODULE_DIR_${other}}/")
    endif()
  endforeach()
  game_module_links(${name} modules)
  game_library(${name} DIR ${dir} DEPS ${modules} ${GM_DEPS} PRIVATE_DEPS ${GM_PRIVATE_DEPS} EXCLUDE ${exclude})
  if(UNITY_MODULES)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${MODULE_UNITY_BATCH})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
    # An entry of UNITY_ALONE is a source or a folder (ending in /) of sources.
    get_target_property(srcs ${name} SOURCES)
    foreach(src IN LISTS srcs)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
      foreach(alone IN LISTS UNITY_ALONE)
        string(FIND "${rel}" "${alone}" at)
        if(rel STREQUAL alone OR (alone MATCHES "/$" AND at EQUAL 0))
          set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endforeach()
    endforeach()
  endif()
endfunction()

# Makes TARGET a unity build of BATCH sources per translation unit (with UNITY_TESTS). Its sources follow the rule
# of tools/layout/TestNamespace.h, so a type of a test source with internal linkage (a fixture in an unnamed
# namespace) may be the base of the file namespace's test classes even though the source is now included.
function(game_unity_sources target batch)
  if(UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

function(game_tests module)
  cmake_parse_arguments(GT "" "" "DEPS" ${ARGN})
  if(module IN_LIST GAME_MODULE_NAMES)
    set(folder ${GAME_MODULE_DIR_${module}})
    if(NOT TARGET ${module})
      return()
    endif()
    game_modules_below(${module} below)
    set(links ${module})
    foreach(m IN ITEMS ${module} ${below})
      if(TARGET test_support_${m})
        list(APPEND links test_support_${m})
      endif()
    endforeach()
  else()
    set(folder ${module})
    set(links "")
  endif()
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  # Tests of a module nested in this one's folder are that module's.
  foreach(other IN LISTS GAME_MODULE_NAMES)
    string(FIND "${GAME_MODULE_DIR_${other}}" "${folder}/" at)
    if(at EQUAL 0)
      list(FILTER all EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/tests/${GAME_MODULE_DIR_${other}}/")
    endif()
  endforeach()
  # Sources that are not tests (fixtures of this folder's tests) go into every program of the folder.
  set(helpers ${all})
  list(FILTER helpers EXCLUDE REGEX "_test\\.cpp$")
  set(kinds plain gl window heavy)
  foreach(kind IN LISTS kinds)
    set(files ${all})
    if(kind STREQUAL "plain")
      list(FILTER files EXCLUDE REGEX "_(gl|window|heavy)_test\\.cpp$")
      list(FILTER files INCLUDE REGEX "_test\\.cpp$")
      set(target ${module}_tests)
      set(labels ${module})
    else()
      list(FILTER files INCLUDE REGEX "_${kind}_test\\.cpp$")
      set(target ${module}_${kind}_tests)
      set(labels "${module};${kind}")
    endif()
    if(NOT files)
      continue()
    endif()
    add_executable(${target} ${files} ${helpers})
    game_unity_sources(${target} ${TEST_UNITY_BATCH})
    set_source_files_properties(${helpers} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    target_compile_options(${target} PRIVATE ${TEST_COMPILE_OPTIONS})
    target_link_libraries(${target} PRIVATE ${links} ${GT_DEPS} GTest::gmock test_main)
    set(props "")
    set(env "VELMORRA_TEST_SOURCE=${CMAKE_SOURCE_DIR}")
    if(ASAN AND kind STREQUAL "window")
      # Display and driver libraries unloaded at exit leave allocations no suppression can name.
      list(APPEND env "ASAN_OPTIONS=detect_leaks=0")
    endif()
    if(kind STREQUAL "window")
      set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "xvfb-run;-a;-s;-screen 0 1920x1080x24")
      set(props PROPERTIES RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      TEST_LIST ${target}_TESTS ${props})
    # Labels and the environment are lists, which the discovery's property pass-through cannot carry: set them once the
    # discovered names are known.
    set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
    file(WRITE ${label_file}
      "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${labels}\" ENVIRONMENT \"${env}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
  endforeach()
endfunction()
