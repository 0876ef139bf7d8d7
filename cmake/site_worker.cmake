# The page's service worker for one build of the site: web/service-worker.js with the
# site's version, a hash of every file it keeps, written over @VERSION@, so that a new
# build is a new worker (which replaces the kept files) and an unchanged one is not.
#   cmake -DSOURCE=web/service-worker.js -DSITE=site -DOUTPUT=site/service-worker.js
#         "-DFILES=index.html;velk.js;..." -P site_worker.cmake
cmake_minimum_required(VERSION 3.20)  # @VERSION@ is no variable here
set(hashes "")
foreach(file IN LISTS FILES)
  file(SHA256 ${SITE}/${file} hash)
  string(APPEND hashes "${file} ${hash}\n")
endforeach()
file(READ ${SOURCE} worker)
string(SHA256 hashes "${worker}${hashes}")
string(SUBSTRING ${hashes} 0 16 VERSION)
string(REPLACE "@VERSION@" "${VERSION}" worker "${worker}")
file(WRITE ${OUTPUT}.new "${worker}")
# Written only when it changed, so that the site's files keep their times.
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
