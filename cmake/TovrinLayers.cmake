# The program's layers, lowest first. A layer may include and call only the
# layers before it (README, "Layout"); tests/layers checks every include
# against this order.
set(TOVRIN_LAYERS base text forms components dialogs framework files launch wayback updater)

# tovrin_layer(<name> [PORTABLE sources...] [WINDOWS sources...])
#
# Makes the library tovrin_<name> from src/<name>: the portable sources on
# every platform, the Windows ones in the Windows builds. It links the layer
# just below it, and so sees every lower layer, and nothing above. Each layer
# has an include root of its own in which only its own folder appears (a link
# to src/<name>), so "layer/File.h" of a higher layer is not found and an
# upward include fails to compile.
function(tovrin_layer name)
  cmake_parse_arguments(LAYER "" "" "PORTABLE;WINDOWS" ${ARGN})
  set(sources ${LAYER_PORTABLE})
  if(WIN32)
    list(APPEND sources ${LAYER_WINDOWS})
  endif()

  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${name} ${root}/${name} RESULT linked SYMBOLIC)
  if(NOT linked EQUAL 0)
    # Where the file system has no links, the include test alone guards.
    message(STATUS "No link for layer ${name} (${linked}): its include root is src/")
    set(root ${CMAKE_SOURCE_DIR}/src)
  endif()

  list(FIND TOVRIN_LAYERS ${name} index)
  if(index LESS 0)
    message(FATAL_ERROR "Layer ${name} is not in TOVRIN_LAYERS")
  endif()
  set(below "")
  if(index GREATER 0)
    math(EXPR below_index "${index} - 1")
    list(GET TOVRIN_LAYERS ${below_index} below_name)
    set(below tovrin_${below_name})
  endif()

  set(target tovrin_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${root})
    target_compile_definitions(${target} PRIVATE ${TOVRIN_XP_DEFINES})
    if(below)
      target_link_libraries(${target} PUBLIC ${below})
    endif()
    if(WIN32)
      # Size of the shipped executable: each function and datum in a
      # section of its own, so the linker drops what nothing uses.
      target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
    endif()
    set_property(GLOBAL APPEND PROPERTY TOVRIN_COMPILED_LAYERS ${target})
  else()
    # Headers only on this platform.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
    if(below)
      target_link_libraries(${target} INTERFACE ${below})
    endif()
  endif()
endfunction()
