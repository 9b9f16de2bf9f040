# SPDX-License-Identifier: GPL-2.0-or-later
# Turns assets/layout.json, the screen layout written once, into what uses it:
#   cmake -DLAYOUT=assets/layout.json -DHEADER=out/layout/ScreenLayout.h -P GenerateLayout.cmake
#       writes the C++ header the program and the tests include (namespace tamo::layout)
#   cmake -DLAYOUT=... -DREADME=assets/README.md -DMODE=check-readme -P GenerateLayout.cmake
#       fails when the picture table of assets/README.md is not the one the layout gives
#   cmake -DLAYOUT=... -DREADME=assets/README.md -DMODE=write-readme -P GenerateLayout.cmake
#       writes that table into assets/README.md, between its two marker lines
# Plain CMake, so a fresh machine needs nothing more than the build does.
cmake_minimum_required(VERSION 3.25)

if(NOT LAYOUT)
  message(FATAL_ERROR "GenerateLayout.cmake: give -DLAYOUT=path/to/layout.json")
endif()
file(READ ${LAYOUT} json)

# string(JSON) GET or LENGTH at a path of `object`; stops naming the path when
# it is not there.
function(json_query out mode object)
  string(JSON value ERROR_VARIABLE error ${mode} "${object}" ${ARGN})
  if(error)
    message(FATAL_ERROR "${LAYOUT}: ${error}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
macro(json_get out object)
  json_query(${out} GET "${object}" ${ARGN})
endmacro()
macro(json_length out object)
  json_query(${out} LENGTH "${object}" ${ARGN})
endmacro()

# Whether `object` has member `key` (ERROR_VARIABLE keeps a missing one quiet).
function(json_has out object key)
  string(JSON value ERROR_VARIABLE error GET "${object}" ${key})
  if(error)
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# myId -> kMyId
function(constant_name out id)
  string(SUBSTRING "${id}" 0 1 first)
  string(SUBSTRING "${id}" 1 -1 rest)
  string(TOUPPER "${first}" first)
  set(${out} "k${first}${rest}" PARENT_SCOPE)
endfunction()

# The numbers of a JSON array, as a CMake list.
function(json_numbers out array)
  json_length(n "${array}")
  set(numbers "")
  if(n GREATER 0)
    math(EXPR last "${n} - 1")
    foreach(i RANGE ${last})
      json_get(v "${array}" ${i})
      list(APPEND numbers ${v})
    endforeach()
  endif()
  set(${out} "${numbers}" PARENT_SCOPE)
endfunction()

# An object {"x": [a, b], "y": [c, d]} as the four numbers a b c d.
function(json_box out object)
  json_get(x0 "${object}" x 0)
  json_get(x1 "${object}" x 1)
  json_get(y0 "${object}" y 0)
  json_get(y1 "${object}" y 1)
  set(${out} ${x0} ${x1} ${y0} ${y1} PARENT_SCOPE)
endfunction()

# A C++ string literal for a text of the layout (names hold no backslash or quote).
function(cxx_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# The pictures, by id: entry, size, place and background colours.
json_length(picture_count "${json}" pictures)
math(EXPR last_picture "${picture_count} - 1")
set(picture_ids "")
foreach(i RANGE ${last_picture})
  json_get(picture "${json}" pictures ${i})
  json_get(id "${picture}" id)
  json_get(entry "${picture}" entry)
  json_get(width "${picture}" size 0)
  json_get(height "${picture}" size 1)
  json_has(placed "${picture}" at)
  if(placed)
    json_get(x "${picture}" at 0)
    json_get(y "${picture}" at 1)
    set(where "${x}, ${y}")
  else()
    set(x 0)
    set(y 0)
    json_get(where "${picture}" where)
  endif()
  json_has(has_background "${picture}" background)
  set(background "")
  if(has_background)
    json_get(colours "${picture}" background)
    json_numbers(background "${colours}")
  endif()
  list(APPEND picture_ids ${id})
  set(picture_${id}_entry "${entry}")
  set(picture_${id}_width ${width})
  set(picture_${id}_height ${height})
  set(picture_${id}_placed ${placed})
  set(picture_${id}_x ${x})
  set(picture_${id}_y ${y})
  set(picture_${id}_where "${where}")
  set(picture_${id}_background "${background}")
  set(picture_${id}_rects "")
endforeach()

# Every rectangle a click can land on, gathered under the picture it lies on:
# the regions, then the click areas, then the city box.
function(add_rect picture text)
  if(NOT DEFINED picture_${picture}_entry)
    message(FATAL_ERROR "${LAYOUT}: a click area lies on \"${picture}\", which is no picture")
  endif()
  set(rects "${picture_${picture}_rects}")
  list(APPEND rects "${text}")
  set(picture_${picture}_rects "${rects}" PARENT_SCOPE)
endfunction()
function(rect_text out label x0 x1 y0 y1)
  set(${out} "${label} ${x0}–${x1} × ${y0}–${y1}" PARENT_SCOPE)
endfunction()

json_get(regions_on "${json}" regions on)
json_length(region_count "${json}" regions rows)
math(EXPR last_region "${region_count} - 1")
set(region_rows "")
foreach(i RANGE ${last_region})
  json_get(name "${json}" regions rows ${i} 0)
  json_get(x0 "${json}" regions rows ${i} 1 0)
  json_get(x1 "${json}" regions rows ${i} 1 1)
  json_get(y0 "${json}" regions rows ${i} 2 0)
  json_get(y1 "${json}" regions rows ${i} 2 1)
  cxx_string(literal "${name}")
  string(APPEND region_rows "    {${literal}, \"${picture_${regions_on}_entry}\", ${x0}, ${x1}, ${y0}, ${y1}},\n")
  rect_text(text "${name}" ${x0} ${x1} ${y0} ${y1})
  add_rect(${regions_on} "${text}")
endforeach()

json_length(area_count "${json}" clickAreas)
math(EXPR last_area "${area_count} - 1")
set(area_constants "")
set(area_names "")
foreach(i RANGE ${last_area})
  json_get(area "${json}" clickAreas ${i})
  json_get(id "${area}" id)
  json_get(label "${area}" label)
  json_get(on "${area}" on)
  json_box(box "${area}")
  list(GET box 0 x0)
  list(GET box 1 x1)
  list(GET box 2 y0)
  list(GET box 3 y1)
  if(NOT DEFINED picture_${on}_entry)
    message(FATAL_ERROR "${LAYOUT}: click area ${id} lies on \"${on}\", which is no picture")
  endif()
  constant_name(name ${id})
  string(APPEND area_constants
    "inline constexpr ClickArea ${name}{\"${label}\", \"${picture_${on}_entry}\", ${x0}, ${x1}, ${y0}, ${y1}};\n")
  list(APPEND area_names ${name})
  rect_text(text "${label}" ${x0} ${x1} ${y0} ${y1})
  add_rect(${on} "${text}")
endforeach()

json_get(city_box "${json}" cityBox)
json_get(city_label "${city_box}" label)
json_box(city_rect "${city_box}")
json_length(city_box_on_count "${city_box}" on)
math(EXPR last_on "${city_box_on_count} - 1")
foreach(i RANGE ${last_on})
  json_get(on "${city_box}" on ${i})
  rect_text(text "${city_label}" ${city_rect})
  add_rect(${on} "${text}")
endforeach()

# ---- the README table ---------------------------------------------------------------
set(readme_begin "<!-- The table below is made from layout.json: change it there, then run `cmake --build build --target assets-readme`. -->")
set(readme_end "<!-- End of the table made from layout.json. -->")
function(readme_table out)
  set(table "| entry | size | at | click rectangles | background |\n|---|---|---|---|---|\n")
  foreach(id ${picture_ids})
    set(rects "${picture_${id}_rects}")
    list(JOIN rects "; " rects)
    set(background "${picture_${id}_background}")
    if(background STREQUAL "")
      set(background "—")
    else()
      list(JOIN background " " background)
    endif()
    if(NOT rects STREQUAL "")
      set(rects " ${rects}")
    endif()
    string(APPEND table "| ${picture_${id}_entry} | ${picture_${id}_width}×${picture_${id}_height} | ${picture_${id}_where} |${rects} | ${background} |\n")
  endforeach()
  # A blank line ends the table before the closing marker.
  string(APPEND table "\n")
  set(${out} "${table}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "check-readme" OR MODE STREQUAL "write-readme")
  readme_table(table)
  file(READ ${README} readme)
  string(FIND "${readme}" "${readme_begin}\n" begin)
  string(FIND "${readme}" "${readme_end}" end)
  if(begin LESS 0 OR end LESS begin)
    message(FATAL_ERROR "${README}: the marker lines round the picture table are missing:\n${readme_begin}\n${readme_end}")
  endif()
  string(LENGTH "${readme_begin}\n" marker_length)
  math(EXPR table_at "${begin} + ${marker_length}")
  math(EXPR table_length "${end} - ${table_at}")
  string(SUBSTRING "${readme}" ${table_at} ${table_length} current)
  if(MODE STREQUAL "check-readme")
    if(NOT current STREQUAL table)
      message(FATAL_ERROR "${README}: the picture table is not the one ${LAYOUT} gives; "
                          "run `cmake --build build --target assets-readme`. It should read:\n${table}")
    endif()
  else()
    string(SUBSTRING "${readme}" 0 ${table_at} head)
    string(SUBSTRING "${readme}" ${end} -1 tail)
    if(NOT current STREQUAL table)
      file(WRITE ${README} "${head}${table}${tail}")
    endif()
  endif()
  return()
endif()

# ---- the header ---------------------------------------------------------------------
if(NOT HEADER)
  message(FATAL_ERROR "GenerateLayout.cmake: give -DHEADER=path/to/ScreenLayout.h or a MODE")
endif()

function(picture_literal out id x y)
  set(background_mask 0)
  foreach(c ${picture_${id}_background})
    math(EXPR background_mask "${background_mask} | (1 << ${c})")
  endforeach()
  if(picture_${id}_placed)
    set(placed true)
  else()
    set(placed false)
  endif()
  set(${out} "{\"${picture_${id}_entry}\", ${picture_${id}_width}, ${picture_${id}_height}, ${placed}, ${x}, ${y}, ${background_mask}}" PARENT_SCOPE)
endfunction()

set(picture_constants "")
set(picture_names "")
foreach(id ${picture_ids})
  constant_name(name ${id})
  picture_literal(literal ${id} ${picture_${id}_x} ${picture_${id}_y})
  string(APPEND picture_constants "inline constexpr Picture ${name}${literal};\n")
  list(APPEND picture_names ${name})
endforeach()
json_length(other_count "${json}" otherPlacements)
if(other_count GREATER 0)
  math(EXPR last_other "${other_count} - 1")
  foreach(i RANGE ${last_other})
    json_get(other "${json}" otherPlacements ${i})
    json_get(id "${other}" id)
    json_get(of "${other}" picture)
    json_get(x "${other}" at 0)
    json_get(y "${other}" at 1)
    constant_name(name ${id})
    picture_literal(literal ${of} ${x} ${y})
    string(APPEND picture_constants "inline constexpr Picture ${name}${literal};\n")
  endforeach()
endif()

json_length(main_count "${json}" mainScreen pictures)
math(EXPR last_main "${main_count} - 1")
set(main_names "")
foreach(i RANGE ${last_main})
  json_get(id "${json}" mainScreen pictures ${i})
  if(NOT DEFINED picture_${id}_entry)
    message(FATAL_ERROR "${LAYOUT}: the main screen names \"${id}\", which is no picture")
  endif()
  constant_name(name ${id})
  list(APPEND main_names "picture::${name}")
endforeach()

json_length(city_count "${json}" cities rows)
math(EXPR last_city "${city_count} - 1")
set(city_rows "")
foreach(i RANGE ${last_city})
  json_get(name "${json}" cities rows ${i} 0)
  json_get(x "${json}" cities rows ${i} 1)
  json_get(y "${json}" cities rows ${i} 2)
  json_get(latitude "${json}" cities rows ${i} 3)
  json_get(longitude "${json}" cities rows ${i} 4)
  cxx_string(literal "${name}")
  string(APPEND city_rows "    {${literal}, ${x}, ${y}, ${latitude}, ${longitude}},\n")
endforeach()

# A plain section (panel, clock digits, calendar, name box, help page, text screen) member by member:
# a number is a constant, [x, y] a Point, {"x": [..], "y": [..]} an Area, a longer
# list of numbers an array, and an object of numbers a group of constants named
# after it (the digits' "hour": {"column"} is kHourColumn).
function(section_constants out section)
  json_get(object "${json}" ${section})
  json_length(n "${object}")
  math(EXPR last "${n} - 1")
  set(text "")
  foreach(i RANGE ${last})
    string(JSON key MEMBER "${object}" ${i})
    if(key STREQUAL "about")
      continue()
    endif()
    json_get(value "${object}" ${key})
    string(JSON type TYPE "${object}" ${key})
    constant_name(name ${key})
    if(type STREQUAL "NUMBER")
      string(APPEND text "inline constexpr int16_t ${name} = ${value};\n")
    elseif(type STREQUAL "ARRAY")
      json_numbers(numbers "${value}")
      list(LENGTH numbers count)
      list(JOIN numbers ", " joined)
      if(count EQUAL 2)
        string(APPEND text "inline constexpr Point ${name}{${joined}};\n")
      else()
        string(APPEND text "inline constexpr std::array<int16_t, ${count}> ${name}{${joined}};\n")
      endif()
    elseif(type STREQUAL "OBJECT")
      json_has(is_area "${value}" x)
      if(is_area)
        json_box(box "${value}")
        list(JOIN box ", " joined)
        string(APPEND text "inline constexpr Area ${name}{${joined}};\n")
      else()
        json_length(m "${value}")
        math(EXPR last_member "${m} - 1")
        foreach(j RANGE ${last_member})
          string(JSON member MEMBER "${value}" ${j})
          json_get(number "${value}" ${member})
          constant_name(member_name ${member})
          string(SUBSTRING "${member_name}" 1 -1 member_name)
          string(APPEND text "inline constexpr int16_t ${name}${member_name} = ${number};\n")
        endforeach()
      endif()
    else()
      message(FATAL_ERROR "${LAYOUT}: ${section}.${key} is a ${type}, which the header cannot hold")
    endif()
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

json_get(library "${json}" library)
json_get(screen_width "${json}" screen width)
json_get(screen_height "${json}" screen height)
section_constants(panel_constants panel)
section_constants(digits_constants digits)
section_constants(calendar_constants calendar)
section_constants(name_box_constants nameBox)
section_constants(help_constants help)
section_constants(text_screen_constants textScreen)
list(JOIN picture_names ",\n    picture::" all_pictures)
list(JOIN main_names ",\n    " main_screen)
list(JOIN area_names ",\n    area::" all_areas)
list(LENGTH main_names main_count)
list(JOIN city_rect ", " city_box)

set(header "// Made by cmake/GenerateLayout.cmake from assets/layout.json: change the JSON, not this.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace tamo::layout {

// A rectangle of the screen, both corners included.
struct Area {
    int16_t x1, x2, y1, y2;
    constexpr bool holds(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

struct Point {
    int16_t x, y;
};

// A picture of the library and where the program draws it.
struct Picture {
    std::string_view entry;
    int16_t width, height;
    bool placed;  // false: the program places it (the city markers)
    int16_t x, y;  // the top-left corner, when placed
    // Bit c set: colour c is the surface the picture's controls stand on, which
    // no pixel of a click area may show.
    uint16_t background;
    constexpr Area area() const {
        return {x, static_cast<int16_t>(x + width - 1), y, static_cast<int16_t>(y + height - 1)};
    }
};

// A rectangle a left click acts on, and the picture that shows it.
struct ClickArea {
    std::string_view name;  // what it does, or the region it names
    std::string_view picture;
    int16_t x1, x2, y1, y2;
    constexpr bool holds(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

struct City {
    std::string_view name;  // as shown before it is put in capitals
    int16_t x, y;           // the top-left corner of its marker pictures
    double latitude, longitude;  // where it really is, degrees north and east
};

inline constexpr std::string_view kLibraryName = \"${library}\";
inline constexpr int16_t kScreenWidth = ${screen_width}, kScreenHeight = ${screen_height};

namespace panel {
${panel_constants}}  // namespace panel

namespace picture {
${picture_constants}}  // namespace picture

// Every picture of the library, in the order of the README's table.
inline constexpr std::array<Picture, ${picture_count}> kPictures{
    picture::${all_pictures},
};

// Drawn by start-up after the map and the city markers, in this order, and again
// after the help page.
inline constexpr std::array<Picture, ${main_count}> kMainScreen{
    ${main_screen},
};

namespace area {
${area_constants}}  // namespace area

// The click areas of the editor and the map, in the layout's order.
inline constexpr std::array<ClickArea, ${area_count}> kClickAreas{
    area::${all_areas},
};

namespace digits {
${digits_constants}}  // namespace digits

namespace calendar {
${calendar_constants}}  // namespace calendar

namespace namebox {
${name_box_constants}}  // namespace namebox

namespace help {
${help_constants}}  // namespace help

namespace textscreen {
${text_screen_constants}}  // namespace textscreen

// A city's click box, counted from its marker's top-left corner.
inline constexpr Area kCityBox{${city_box}};

// The cities in their order: the order decides between overlapping click boxes.
inline constexpr std::array<City, ${city_count}> kCities{{
${city_rows}}};

inline constexpr std::array<ClickArea, ${region_count}> kRegions{{
${region_rows}}};

}  // namespace tamo::layout
")

# Written only when it changes: a new header would compile every file that
# includes it again at each configure.
set(old_header "")
if(EXISTS ${HEADER})
  file(READ ${HEADER} old_header)
endif()
if(NOT old_header STREQUAL header)
  file(WRITE ${HEADER} "${header}")
endif()
