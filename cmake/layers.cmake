# The arithmetic's flags belong to the numerics: every real operation is one
# x87 extended operation rounded to nearest, so nothing may contract,
# reassociate or relax it. Every layer links this target.
add_library(mt_numerics INTERFACE)
target_compile_options(mt_numerics INTERFACE -ffp-contract=off -fno-fast-math)
target_compile_features(mt_numerics INTERFACE cxx_std_20)

# Warnings of the project's own code; errors only in the test command, so
# that a newer compiler never stops a user's build.
# (GCC 12 reports overlapping copies inside std::string at -O3 that are
# not there, its bug 105329: that warning is left out.)
add_library(mt_warnings INTERFACE)
target_compile_options(mt_warnings INTERFACE -Wall -Wextra $<$<BOOL:${MT_WERROR}>:-Werror>
                                             $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)

# A layer or face: a static library whose include root holds its own
# folder alone. A file of it finds its own headers and those of the
# targets it links, and nothing else: an include that runs up the layers,
# or from one face into another, fails to compile.
function(mt_layer target folder)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
  target_link_libraries(${target} PUBLIC mt_numerics PRIVATE mt_warnings)
endfunction()

# The one version, in a header that the command line, the library, the
# Python module and the tests read.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/generated/moritanaka/version.h @ONLY)
add_library(mt_version INTERFACE)
target_include_directories(mt_version INTERFACE $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/generated>)
