# orv_subsystem(NAME [DEPS subsystem...] [LIBS target...])
#
# Builds src/NAME/**.cpp into the static library orv_NAME and tests/NAME/**.cpp into the test
# program orv_NAME_tests (registered with CTest). Sources are globbed so that a new module needs
# no build edit; CONFIGURE_DEPENDS re-globs on every build.
function(orv_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  set(deps "")
  foreach(dep ${ARG_DEPS})
    list(APPEND deps orv_${dep})
  endforeach()
  if(sources)
    add_library(orv_${name} STATIC ${sources})
    target_include_directories(orv_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(orv_${name} PUBLIC ${deps} ${ARG_LIBS})
  else()
    add_library(orv_${name} INTERFACE)
    target_include_directories(orv_${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(orv_${name} INTERFACE ${deps} ${ARG_LIBS})
  endif()

  if(ORV_BUILD_TESTS)
    file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${name}/*.cpp)
    if(test_sources)
      add_executable(orv_${name}_tests ${test_sources})
      target_include_directories(orv_${name}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
      target_link_libraries(orv_${name}_tests PRIVATE orv_${name} GTest::gtest GTest::gmock
                            GTest::gtest_main)
      target_compile_definitions(orv_${name}_tests PRIVATE
        ORV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ORV_BINARY_DIR="${CMAKE_BINARY_DIR}")
      gtest_discover_tests(orv_${name}_tests DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "ORV_NO_MESSAGEBOX=1;SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
    endif()
  endif()
endfunction()
