# SPDX-License-Identifier: GPL-2.0-or-later
# Stamps the page's files in a folder with the build they belong to:
#   cmake -DWEB=build/web -DLAYOUT=assets/layout.json -P StampPage.cmake
# The build id is made from what the files hold, so the page, its program, its
# library and its worker name one build together and any change makes a new
# one. index.html is given the id, the sizes of the files it loads (its
# progress) and the screen's click boxes (from the layout the program is built
# from); sw.js the id and the SHA-256 of every file it keeps, which it checks
# before it keeps a build. A folder stamped before is stamped again in place.
cmake_minimum_required(VERSION 3.25)

foreach(needed WEB LAYOUT)
  if(NOT ${needed})
    message(FATAL_ERROR "StampPage.cmake: give -DWEB=folder -DLAYOUT=layout.json")
  endif()
endforeach()

set(loaded tamo.js tamo.wasm tamo.gsl)
set(kept manifest.webmanifest tamo-32.png tamo-64.png tamo-128.png tamo-256.png tamo-512.png
  tamo-maskable-512.png ${loaded})
foreach(name index.html sw.js ${kept})
  if(NOT EXISTS ${WEB}/${name})
    message(FATAL_ERROR "StampPage.cmake: ${WEB}/${name} is missing")
  endif()
endforeach()

# What the page's taps may land on, as the program tests them: the click
# areas, the calendar's day grid, the region spots and the city boxes.
file(READ ${LAYOUT} layout)
function(layout_get out)
  string(JSON value ERROR_VARIABLE error GET "${layout}" ${ARGN})
  if(error)
    message(FATAL_ERROR "${LAYOUT}: ${error}")
  endif()
  # Compact: no space beside the JSON's own punctuation (the names have
  # spaces only between letters).
  string(REGEX REPLACE "[ \t\r\n]+" " " value "${value}")
  string(REGEX REPLACE " *([][{}:,]) *" "\\1" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
layout_get(areas clickAreas)
layout_get(city_x cityBox x)
layout_get(city_y cityBox y)
layout_get(cities cities rows)
layout_get(regions regions rows)
layout_get(grid_x calendar gridX)
layout_get(column_step calendar columnStep)
layout_get(rows_y calendar rowsY)
layout_get(day_pick calendar dayPick)
layout_get(day_pick_min_x calendar dayPickMinX)
set(boxes "{\"clickAreas\": ${areas}, \"cityBox\": {\"x\": ${city_x}, \"y\": ${city_y}}, \
\"cities\": ${cities}, \"regions\": ${regions}, \"calendar\": {\"gridX\": ${grid_x}, \
\"columnStep\": ${column_step}, \"rowsY\": ${rows_y}, \"dayPick\": ${day_pick}, \
\"dayPickMinX\": ${day_pick_min_x}}}")

set(build_element "<script id=\"build\" type=\"application/json\">[^<]*</script>")
set(boxes_element "<script id=\"click-boxes\" type=\"application/json\">[^<]*</script>")
set(build_line "const BUILD = [^;]*;")
file(READ ${WEB}/index.html page)
file(READ ${WEB}/sw.js worker)
foreach(element build_element boxes_element)
  string(REGEX MATCH "${${element}}" found "${page}")
  if(NOT found)
    message(FATAL_ERROR "StampPage.cmake: ${WEB}/index.html has no ${element}")
  endif()
endforeach()
string(REGEX MATCH "${build_line}" found "${worker}")
if(NOT found)
  message(FATAL_ERROR "StampPage.cmake: ${WEB}/sw.js has no BUILD line")
endif()

# The id: the files as they are without their stamps.
string(REGEX REPLACE "${build_element}" "<script id=\"build\" type=\"application/json\"></script>"
  bare_page "${page}")
string(REGEX REPLACE "${boxes_element}"
  "<script id=\"click-boxes\" type=\"application/json\"></script>" bare_page "${bare_page}")
string(REGEX REPLACE "${build_line}" "const BUILD = null;" bare_worker "${worker}")
string(SHA256 page_sum "${bare_page}")
string(SHA256 worker_sum "${bare_worker}")
string(SHA256 boxes_sum "${boxes}")
set(sums "index.html ${page_sum} sw.js ${worker_sum} boxes ${boxes_sum}")
foreach(name ${kept})
  file(SHA256 ${WEB}/${name} sum)
  set(sum_${name} ${sum})
  string(APPEND sums " ${name} ${sum}")
endforeach()
string(SHA256 id "${sums}")
string(SUBSTRING ${id} 0 16 id)

set(sizes "")
foreach(name ${loaded})
  file(SIZE ${WEB}/${name} size)
  list(APPEND sizes "\"${name}\": ${size}")
endforeach()
list(JOIN sizes ", " sizes)
string(REGEX REPLACE "${build_element}"
  "<script id=\"build\" type=\"application/json\">{\"id\": \"${id}\", \"sizes\": {${sizes}}}</script>"
  page "${page}")
string(REGEX REPLACE "${boxes_element}"
  "<script id=\"click-boxes\" type=\"application/json\">${boxes}</script>" page "${page}")
file(WRITE ${WEB}/index.html "${page}")

file(SHA256 ${WEB}/index.html sum_index.html)
set(files "")
foreach(name index.html ${kept})
  list(APPEND files "\"${name}\": \"${sum_${name}}\"")
endforeach()
list(JOIN files ", " files)
string(REGEX REPLACE "${build_line}" "const BUILD = {\"id\": \"${id}\", \"files\": {${files}}};"
  worker "${worker}")
file(WRITE ${WEB}/sw.js "${worker}")
