# The two everyday commands: `make run` builds the program alone and searches
# the bundled sample universe, `make test` builds everything and runs every
# test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test clean

all: build

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Searches the 5000-sector sample for bubbles of 6 to 25 sectors and writes
# the report to build/bubbles.lst.
run: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) --target zarnook -j $(JOBS)
	cd $(BUILD_DIR) && ./zarnook /m6 /x25 /n5000 /s../examples/sectors.txt /obubbles.lst

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR)
