# Make rules that convert sounds into headers with wavtoh. Include this file,
# then name the headers as prerequisites: wav_door.h is made from door.wav,
# door.mp3, door.flac, door.ogg, door.opus or door.aiff beside it, and made
# again whenever the sound changes.
#
#   include /usr/share/wavtoh/wavtoh.mk
#   WAVTOH_FLAGS := --style avr-gcc --rate 8000
#   player.o: player.c wav_door.h
#
# A bank, several sounds in one header (wavtoh --bank), is made by a rule of
# your own with the sounds as its prerequisites and WAVTOH_BANK as its
# recipe; it is made again whenever one of them changes:
#
#   sounds.h: door.wav bell.mp3 alarm.flac
#   	$(WAVTOH_BANK)
#
# WAVTOH names the converter; WAVTOH_FLAGS are its options (any but -o).
WAVTOH ?= wavtoh
WAVTOH_FLAGS ?=
WAVTOH_BANK = $(WAVTOH) -q $(WAVTOH_FLAGS) --bank $@ $^

define wavtoh_rule
wav_%.h: %.$(1)
	$$(WAVTOH) -q $$(WAVTOH_FLAGS) -o $$@ $$<
endef
$(foreach extension,wav mp3 flac ogg opus aiff,$(eval $(call wavtoh_rule,$(extension))))
