; util.asm: byte helpers for the C code of the mixed sample. Arguments and results travel in
; DPL, as the compiler passes a first byte argument and returns a byte.
	.module util
	.globl _nibble_swap
	.globl _bit_count

	.area CSEG (CODE)

; unsigned char nibble_swap(unsigned char v): v with its two halves exchanged
_nibble_swap:
	mov	a,dpl
	swap	a
	mov	dpl,a
	ret

; unsigned char bit_count(unsigned char v): the number of bits set in v
_bit_count:
	mov	a,dpl
	mov	r7,#8
	mov	r6,#0
1$:
	rlc	a
	jnc	2$
	inc	r6
2$:
	djnz	r7,1$
	mov	dpl,r6
	ret
