# Language level, warnings, compiler cache and linker for the whole tree.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 99)
set(CMAKE_C_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# Option records are filled with designated initialisers that leave the other fields zero.
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)
if(MENDRIX_WERROR)
  add_compile_options(-Werror)
endif()

# The double-double arithmetic is exact only when no multiply and add are fused.
add_compile_options(-ffp-contract=off)

# The version scripts hide everything but the C functions, so nothing can be interposed.
add_compile_options(-fno-semantic-interposition)

if(MENDRIX_SANITIZERS)
  add_compile_options(-fsanitize=${MENDRIX_SANITIZERS} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${MENDRIX_SANITIZERS})
endif()

# Paths below the checkout are hashed as relative ones, so checkouts in different folders share hits.
find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
                                  CCACHE_DEPEND=1 ${CCACHE})
endif()

find_program(MOLD mold)
if(MOLD)
  add_link_options(-fuse-ld=mold)
endif()

find_package(Threads REQUIRED)
