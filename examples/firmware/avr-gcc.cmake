# avr-gcc for the example firmware (see CMakeLists.txt). The chip and its
# clock are read at the first configure: a new chip wants a new build folder.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR avr)
set(CMAKE_C_COMPILER avr-gcc)

set(AVR_MCU atmega2560 CACHE STRING "The chip, as avr-gcc's -mmcu names it")
set(AVR_F_CPU 16000000UL CACHE STRING "The chip's clock in Hz (F_CPU)")
# The flags of C compiles also go to the link, where -mmcu picks the chip's
# start-up code and memory layout.
set(CMAKE_C_FLAGS_INIT "-mmcu=${AVR_MCU} -DF_CPU=${AVR_F_CPU}")
