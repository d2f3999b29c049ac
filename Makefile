# The two everyday commands: `make run` builds the program alone and searches
# the bundled sample universe, `make test` installs what the tests need
# (scripts/setup), builds everything and runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test setup bench clean picture package install fuzz \
	atlas atlas-picture bench-atlas

all: build

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Searches the 5000-sector sample for bubbles of 6 to 25 sectors and writes
# the report to build/bubbles.lst.
run: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) --target zarnook -j $(JOBS)
	cd $(BUILD_DIR) && ./zarnook /m6 /x25 /n5000 /s$(CURDIR)/examples/sectors.txt /obubbles.lst

# Configures again after the set-up, so that libraries it installed are
# found. The set-up leaves nothing missing, so the browser tests fail rather
# than skip without Chromium or puppeteer-core.
test: setup
	cmake -S . -B $(BUILD_DIR) $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,-DCMAKE_BUILD_TYPE=RelWithDebInfo)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && ZARNOOK_REQUIRE_BROWSER=1 ctest --output-on-failure -j $(JOBS)

# Installs the Debian packages and npm modules the tests need, where missing.
setup:
	scripts/setup

# Draws the largest bubble of the sample run as build/bubble.svg and
# build/bubble.png (needs Graphviz's dot).
picture: run
	cmake --build $(BUILD_DIR) --target zarnook-graph -j $(JOBS)
	cd $(BUILD_DIR) && tools/zarnook-graph --largest -o bubble.dot bubbles.lst
	cd $(BUILD_DIR) && dot -Tsvg -o bubble.svg bubble.dot && dot -Tpng -o bubble.png bubble.dot

# The atlas of the sample's bubbles, with their distances from sector 1, as
# build/atlas.html, and its picture as build/atlas.png (the picture needs
# Chromium and puppeteer-core: npm ci in tests/browser).
atlas: run
	cmake --build $(BUILD_DIR) --target zarnook-atlas -j $(JOBS)
	cd $(BUILD_DIR) && tools/zarnook-atlas --sectors $(CURDIR)/examples/sectors.txt --home 1 -o atlas.html bubbles.lst
	node tests/browser/screenshot.mjs $(BUILD_DIR)/atlas.html $(BUILD_DIR)/atlas.png

# Refreshes the README's picture of the atlas, docs/atlas.png.
atlas-picture: atlas
	cp $(BUILD_DIR)/atlas.png docs/atlas.png

# The Debian package, built in build/.
package: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) --target programs -j $(JOBS)
	cd $(BUILD_DIR) && cpack -G DEB

# Installs the programs, their manual pages and the examples under PREFIX
# (DESTDIR works).
PREFIX ?= /usr/local
install: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) --target programs -j $(JOBS)
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# Fuzzes every input path under the sanitizers for FUZZ_SECONDS seconds
# each (default 60); needs afl++. See fuzz/run.
fuzz:
	fuzz/run

# Times whole runs of five ordinary workloads against their load-only
# floors on generated 65535- and 16384-sector universes (kept in
# build-bench), then the largest searches once each. HEAVY=1 adds the two
# that need several GB and minutes: workload 7, a sparse universe of
# pockets inside pockets (a report of several GB, written to a scratch
# directory and removed), and the long chain with /e50. Workload 7's
# universe is generated unless W7 names a database to search instead. Last,
# the default search on every 65535-sector universe, with its instruction
# count; AGAINST=DIR compares it with the zarnook built in DIR.
W7 ?=
AGAINST ?=
bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build build-bench -j $(JOBS) --target zarnook genuniverse runbench
	build-bench/tools/runbench build-bench $(if $(HEAVY),--heavy) $(if $(W7),--w7=$(W7)) \
	  $(if $(AGAINST),--against=$(AGAINST))

# Times zarnook-atlas on the report of a sparse 65535-sector universe
# searched with /x200 /e5: the page's size (and per bubble), the time to
# write it, the time until every row is in the table in headless Chromium,
# and the time to lay out and draw its largest bubble and a 1024-sector one.
bench-atlas:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build build-bench -j $(JOBS) --target zarnook genuniverse zarnook-atlas
	node tests/browser/bench.mjs build-bench

clean:
	rm -rf $(BUILD_DIR)
