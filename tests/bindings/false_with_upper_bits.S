// A function declared to return a one-byte bool that returns false with
// garbage above the low byte, as compilers may leave it: only %al carries
// the result, so a caller that reads all of %eax (a four-byte BOOL) sees true.
    .text
    .globl qxShimFalseWithUpperBits
    .type qxShimFalseWithUpperBits, @function
qxShimFalseWithUpperBits:
    movabsq $0x5a5a5a5a5a5a5a00, %rax
    ret
    .size qxShimFalseWithUpperBits, .-qxShimFalseWithUpperBits
    .section .note.GNU-stack,"",@progbits
